// The Paddle fetch: cursor pages of completed transactions, the reported currency, daily earnings.
#include "Providers/Paddle/PaddleStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Paddle/PaddleDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/CurrencyBuckets.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace tw {
namespace {

// Pages through an account's completed transactions and turns them into one earnings snapshot.
// fetch chooses the host and the window, collects rows page by page, and only then computes
// figures. earnings picks the reporting currency from all rows, and series needs that choice to
// sort the rows of that currency into local days. The helpers here read each row leniently, so a
// damaged row loses a figure or is passed over, while a failed request or an unreadable body ends
// the whole fetch.
const std::string provider(PaddleDescriptor::providerName);

// The transaction's currency as given: the totals' code, else the transaction's own, else "USD". An
// empty code names no currency, so it falls through like a missing one.
std::string currencyOf(const JSONValue& row) {
    for (const std::optional<std::string>& code : {BalanceJSON::string(row.json(), "details", "totals", "currencyCode"),
                                                   BalanceJSON::string(row.json(), "currency_code")}) {
        if (code && !code->empty()) {
            return *code;
        }
    }
    return "USD";
}

// The result points into the row's own JSON, so it is valid only while the row lives unchanged.
// Null covers both a missing block and one that is not an object.
const nlohmann::json* totalsOf(const JSONValue& row) {
    const nlohmann::json* totals = BalanceJSON::walk(&row.json(), {"details", "totals"});
    return totals && totals->is_object() ? totals : nullptr;
}

// One amount of a totals object in major units of the transaction's currency; 0 when unreadable.
double money(const nlohmann::json& totals, std::string_view key, std::string_view currency) {
    // Minor units depend on the currency, so the row's own code must be passed: 1999 in USD is
    // 19.99, while 1999 in JPY, which has no minor unit, is 1999.
    return Money::fromMinorUnits(BalanceJSON::number(totals, key).value_or(0), currency);
}

// Only a real JSON true continues the paging. A missing flag, a null or the text "true" reads as
// the last page.
bool hasMorePages(const JSONValue& page) {
    const nlohmann::json* more = BalanceJSON::walk(&page.json(), {"meta", "pagination", "has_more"});
    return more && more->is_boolean() && more->get<bool>();
}

} // namespace

const std::vector<std::string>& PaddleStrategy::metricKeys() {
    // These are the additive figures stored for each day. The average is left out because daily
    // averages cannot be summed over a window.
    static const std::vector<std::string> keys{"transactions", "subtotal", "discount", "tax", "fee", "earnings"};
    return keys;
}

const std::vector<SpendMetric>& PaddleStrategy::metrics() {
    using Kind = SpendMetric::Kind;
    // The last entry is a ratio of two daily figures, so both names must also be in metricKeys.
    // For 300 earned in 12 transactions it is 25.
    static const std::vector<SpendMetric> list{
        {"transactions", "Transactions", 0, Kind::count, std::nullopt},
        {"subtotal", "Subtotal", 0, Kind::money, std::nullopt},
        {"discount", "Discounts", 0, Kind::money, std::nullopt},
        {"tax", "Tax remitted", 0, Kind::money, std::nullopt},
        {"fee", "Paddle fees", 0, Kind::money, std::nullopt},
        {"earnings", "Earnings", 0, Kind::money, std::nullopt},
        {"average_transaction", "Avg earnings per sale", 0, Kind::money,
         std::vector<std::string>{"earnings", "transactions"}},
    };
    return list;
}

URL PaddleStrategy::pageURL(std::string_view host, Date since, const std::optional<std::string>& after) {
    URLComponents parts;
    parts.scheme = "https";
    parts.host = std::string(host);
    parts.setPath("/transactions");
    std::vector<URLQueryItem> query{
        {"status", "completed"}, {"billed_at[GTE]", ISO8601::string(since)}, {"per_page", std::to_string(pageSize)}};
    // The first page goes out without a cursor. Later pages repeat the same filters and add the
    // cursor, so every page is cut from the same list.
    if (after) {
        query.emplace_back("after", *after);
    }
    parts.queryItems = std::move(query);
    std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the transactions URL");
    }
    return std::move(*url);
}

PaddleStrategy::Totals PaddleStrategy::earnings(const std::vector<JSONValue>& rows) {
    CurrencyBuckets buckets;
    detail::LabelTotals perCurrency;
    Totals totals;
    for (const JSONValue& row : rows) {
        const nlohmann::json* amounts = totalsOf(row);
        const std::optional<double> earned = amounts ? BalanceJSON::number(*amounts, "earnings") : std::nullopt;
        // A row without a readable amount neither counts nor votes for the currency. An amount of
        // 0 is readable and does both.
        if (!earned) {
            continue;
        }
        const std::string currency = currencyOf(row);
        buckets.add(*earned, currency);
        // Each transaction is one vote, whatever its size, and upper case lets "eur" and "EUR"
        // vote together. Three EUR sales and two USD sales give count 5 and currency EUR, with the
        // earnings of the three EUR sales only.
        perCurrency.add(Text::asciiUppercased(currency), 1);
        ++totals.count;
    }
    totals.currency = perCurrency.top().value_or("USD");
    // The votes are kept in upper case but the buckets are looked up in lower case, so the code is
    // converted first. With no counted row there is no bucket, and the earnings are 0.
    const auto chosen = buckets.totals.find(Text::lowercased(totals.currency));
    totals.earnings = chosen == buckets.totals.end() ? 0 : chosen->second;
    return totals;
}

std::vector<DailySpend> PaddleStrategy::series(const std::vector<JSONValue>& rows, std::string_view currency,
                                               int64_t days, Date now, const Calendar& calendar) {
    const detail::LocalDays localDays(calendar);
    const std::string kept = Text::asciiUppercased(currency);
    std::map<Date, std::map<std::string, double>> perDay;
    for (const JSONValue& row : rows) {
        const nlohmann::json* amounts = totalsOf(row);
        // Only the totals object is required here. A row whose earnings cannot be read still adds
        // one transaction to its day, with 0 earnings.
        if (!amounts) {
            continue;
        }
        const std::optional<Date> billed = ISO8601::parse(row.string("billed_at"));
        const std::optional<Date> day = billed ? localDays.dayOf(*billed) : std::nullopt;
        const std::string own = currencyOf(row);
        // Amounts in different currencies must not be added together, so rows in other currencies
        // are left out of the days. They remain in the count made by earnings.
        if (!day || Text::asciiUppercased(own) != kept) {
            continue;
        }
        auto [entry, fresh] = perDay.try_emplace(*day);
        // A new day starts with every metric key at zero, so it has the same keys as an empty day
        // and the later at("earnings") finds its entry.
        if (fresh) {
            entry->second = SpendMetric::zeros(metricKeys());
        }
        std::map<std::string, double>& figures = entry->second;
        figures["transactions"] += 1;
        figures["subtotal"] += money(*amounts, "subtotal", own);
        // Deductions are stored as negative figures. A subtotal of 100 with discount 10, tax 15
        // and fee 5 is kept as 100, -10, -15 and -5. Earnings come from their own field and are
        // not worked out from these.
        figures["discount"] -= money(*amounts, "discount", own);
        figures["tax"] -= money(*amounts, "tax", own);
        figures["fee"] -= money(*amounts, "fee", own);
        figures["earnings"] += money(*amounts, "earnings", own);
    }

    std::vector<DailySpend> daily;
    // The window decides which days are returned: a day in perDay outside it is never looked up,
    // and a day without sales gets a zero entry. A days value of 0 or less still gives one day.
    for (const Date day : localDays.window(now, std::max<int64_t>(days, 1))) {
        const auto found = perDay.find(day);
        if (found == perDay.end()) {
            daily.push_back(DailySpend{day, 0, 0, SpendMetric::zeros(metricKeys())});
        } else {
            daily.push_back(DailySpend{day, found->second.at("earnings"), 0, found->second});
        }
    }
    return daily;
}

UsageSnapshot PaddleStrategy::fetch(const FetchContext& context) const {
    const std::string key =
        context.requireSecret([] { return ProviderError::missingCredentials(provider, "Paste a Paddle API key."); });
    const std::optional<std::string> mode =
        AccountSettings::readable(PaddleDescriptor::descriptor(), PaddleDescriptor::modeOverrideKey, context.overrides);
    // Only "sandbox", in any letter case, selects the sandbox. A missing mode or any other text
    // reads the live account.
    const bool sandbox = mode && Text::asciiLowercased(*mode) == "sandbox";
    const std::string_view host = sandbox ? PaddleDescriptor::sandboxHost : PaddleDescriptor::liveHost;

    const int64_t days = context.daysToFetch();
    const Calendar calendar = Calendar::tallywick();
    // The request's start and the series below use the same calendar, so the first day asked for
    // is also the first day shown.
    const Date since = detail::LocalDays(calendar).windowStart(context.now, days);
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};

    std::vector<JSONValue> rows;
    // Holds the ids already used as cursors. If a page ends on one of them, paging stops instead
    // of going round the same pages again.
    std::set<std::string> seen;
    std::optional<std::string> cursor;
    for (int page = 1;; ++page) {
        const HTTPResponse response = context.send(ProviderHTTP::get(pageURL(host, since, cursor), headers, 15));
        // An error on any page throws and discards the rows gathered so far, so a failure midway
        // never shows as a smaller total.
        if (response.statusCode != 200) {
            throw ProviderHTTP::mapStatus(provider, response, context.now);
        }
        const JSONValue body = detail::objectBody(response, provider);
        const std::vector<JSONValue> data = body.arrayOfObjects("data").value_or(std::vector<JSONValue>{});
        // Rows are added before the stop checks below, so the final page counts too. At 200 rows a
        // page and 10 pages, at most 2000 transactions are expected.
        rows.insert(rows.end(), data.begin(), data.end());
        // The next page starts after this id, so an empty page or a last row without an id leaves
        // nothing to continue from.
        const std::optional<std::string> last = data.empty() ? std::nullopt : data.back().string("id");
        // The cap ends paging silently: nothing in the summary marks the window as partial.
        if (!hasMorePages(body) || !last || page == pageLimit || !seen.insert(*last).second) {
            break;
        }
        cursor = last;
    }

    const Totals totals = earnings(rows);
    std::vector<DailySpend> daily = series(rows, totals.currency, days, context.now, calendar);
    // The window metrics and today's value must be taken from daily before it is moved into the
    // summary further down.
    std::vector<SpendMetric> windowMetrics =
        SpendMetric::narrow(metrics(), daily, daily).value_or(std::vector<SpendMetric>{});
    const double todayValue = daily.empty() ? 0 : daily.back().value;

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::paddle;
    snapshot.used = totals.earnings;
    // The unit stays usd whatever the sales were in; the actual currency travels in the summary as
    // totals.currency.
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, sandbox ? "Sandbox" : totals.currency};
    snapshot.spendSummary = context.windowSummary(SpendSummary(
        UsageUnit::usd, todayValue, 0, totals.earnings, 0, days, std::to_string(totals.count) + " transactions",
        "Volume", std::move(daily), sandbox ? "Paddle sandbox, as earnings" : "Paddle's transaction list, as earnings",
        false, false, false, std::nullopt, totals.currency, std::move(windowMetrics)));
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
