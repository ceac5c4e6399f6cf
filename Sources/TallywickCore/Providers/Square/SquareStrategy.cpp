// The Square fetch: cursor pages of payments, newest first, summed per local day in one currency.
#include "Providers/Square/SquareStrategy.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/CurrencyBuckets.hpp"
#include "Providers/Shared/CursorPages.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Square/SquareDescriptor.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace tw {
namespace {

// Turns Square's payment pages into one spend summary. The fetch fixes its time range once, reads
// pages through pageURL, reverses the rows to oldest first and passes them to summarize. There
// completedPayments filters the rows and gives each a currency, and the currency in force at the
// end decides which payments are totalled. Rows given newest first would take missing currencies
// from the wrong neighbour and report an older currency.
const std::string provider(SquareDescriptor::providerName);

// These ids must match the first five of metrics() and the literal keys summarize adds to. The
// average has no daily figure and so is not among them.
const std::vector<std::string>& dayKeys() {
    static const std::vector<std::string> keys{"payments", "gross", "tips", "refunds", "net"};
    return keys;
}

// A completed payment with a readable time; amounts in minor units of `currency`.
struct Payment {
    // The local day as LocalDays gives it, so it can key the per-day map and be looked up with the
    // window's days.
    Date day;
    std::string currency;
    double gross = 0;
    double refunded = 0;
    double tip = 0;
};

// The completed payments with a readable time, each in the currency in force when it was met, and
// the currency in force after the last of them.
std::pair<std::vector<Payment>, std::string> completedPayments(const std::vector<JSONValue>& rows,
                                                               const detail::LocalDays& localDays) {
    std::vector<Payment> payments;
    // USD holds only until a payment names a currency. Oldest first, rows naming nothing, EUR and
    // nothing become USD, EUR and EUR, and EUR is returned as the last in force.
    std::string running = "USD";
    for (const JSONValue& row : rows) {
        const std::optional<std::string> status = row.string("status");
        // A row skipped here or for its time never reaches the currency step, so it cannot change
        // the currency later payments inherit.
        if (!status || !SquareStrategy::settledStatuses().contains(*status)) {
            continue;
        }
        const std::optional<Date> created = ISO8601::parse(row.string("created_at"));
        const std::optional<Date> day = created ? localDays.dayOf(*created) : std::nullopt;
        if (!day) {
            continue;
        }
        Payment payment{*day, {}, 0, 0, 0};
        if (const std::optional<JSONValue> total = row.object("total_money")) {
            // An empty code counts as no code: the currency already in force stays.
            if (std::optional<std::string> currency = total->string("currency"); currency && !currency->empty()) {
                running = std::move(*currency);
            }
            // A missing amount becomes 0, but the payment is kept and still counts as one.
            payment.gross = BalanceJSON::number(total->json(), "amount").value_or(0);
        }
        // Set after total_money is read, so that a payment's own currency applies to itself and
        // not just to those after it.
        payment.currency = running;
        // The refund lands on the day the payment was created, not the day it was refunded, and is
        // taken to be in the payment's currency.
        payment.refunded = BalanceJSON::number(row.json(), "refunded_money", "amount").value_or(0);
        payment.tip = BalanceJSON::number(row.json(), "tip_money", "amount").value_or(0);
        payments.push_back(std::move(payment));
    }
    return {std::move(payments), std::move(running)};
}

} // namespace

const std::set<std::string>& SquareStrategy::settledStatuses() {
    static const std::set<std::string> statuses{"COMPLETED"};
    return statuses;
}

const std::vector<SpendMetric>& SquareStrategy::metrics() {
    using Kind = SpendMetric::Kind;
    // The average names the ids gross and payments as its inputs, so renaming either means
    // changing this list, dayKeys and the keys in summarize together.
    static const std::vector<SpendMetric> list{
        {"payments", "Payments", 0, Kind::count, std::nullopt},
        {"gross", "Gross sales", 0, Kind::money, std::nullopt},
        {"tips", "Tips", 0, Kind::money, std::nullopt},
        {"refunds", "Refunds", 0, Kind::money, std::nullopt},
        {"net", "Net sales", 0, Kind::money, std::nullopt},
        {"average_payment", "Avg payment", 0, Kind::money, std::vector<std::string>{"gross", "payments"}},
    };
    return list;
}

URL SquareStrategy::pageURL(const std::string& begin, const std::string& end,
                            const std::optional<std::string>& cursor) {
    URLComponents parts(SquareDescriptor::paymentsURL());
    // Newest first: when the page cap cuts the list short, the days lost are the oldest, not today.
    std::vector<URLQueryItem> query{
        {"begin_time", begin}, {"end_time", end}, {"sort_order", "DESC"}, {"limit", std::to_string(pageSize)}};
    // The first page has no cursor. Later pages repeat the same range, order and size and add only
    // the cursor.
    if (cursor) {
        query.emplace_back("cursor", *cursor);
    }
    parts.queryItems = std::move(query);
    std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the payments URL");
    }
    return std::move(*url);
}

SpendSummary SquareStrategy::summarize(const std::vector<JSONValue>& rows, int64_t days, Date now,
                                       const Calendar& calendar, bool truncated) {
    const detail::LocalDays localDays(calendar);
    const auto [payments, lastCurrency] = completedPayments(rows, localDays);
    // Codes are compared in upper case, so "usd" and "USD" fall into one total.
    const std::string currency = Text::asciiUppercased(lastCurrency);

    // Amounts are never converted between currencies: only the reported currency is totalled.
    CurrencyBuckets excluded;
    std::map<Date, std::map<std::string, double>> perDay;
    int64_t count = 0;
    double windowNet = 0;
    double refundedTotal = 0;
    for (const Payment& payment : payments) {
        if (Text::asciiUppercased(payment.currency) != currency) {
            // Another currency's net is handed over in minor units with its code as received, and
            // the payment enters neither the count nor any total.
            excluded.add(payment.gross - payment.refunded, payment.currency);
            continue;
        }
        // For example, 5000 with 1250 refunded in USD becomes gross 50, refunded 12.5 and net
        // 37.5.
        const double gross = Money::fromMinorUnits(payment.gross, payment.currency);
        const double refunded = Money::fromMinorUnits(payment.refunded, payment.currency);
        const double tip = Money::fromMinorUnits(payment.tip, payment.currency);
        const double net = gross - refunded;
        // A new day starts with all five keys at zero, which is why the later at("net") always
        // finds its key.
        auto [entry, fresh] = perDay.try_emplace(payment.day);
        if (fresh) {
            entry->second = SpendMetric::zeros(dayKeys());
        }
        std::map<std::string, double>& figures = entry->second;
        figures["payments"] += 1;
        figures["gross"] += gross;
        figures["tips"] += tip;
        // Refunds are kept negative in the daily figures, so gross plus refunds equals net: 50 +
        // (-12.5) = 37.5. The separate refundedTotal stays positive for the source text.
        figures["refunds"] -= refunded;
        figures["net"] += net;
        ++count;
        windowNet += net;
        refundedTotal += refunded;
    }

    std::vector<DailySpend> daily;
    // A window under one day gives no daily rows, while the totals gathered above are still
    // reported.
    for (const Date day : days < 1 ? std::vector<Date>{} : localDays.window(now, days)) {
        const auto found = perDay.find(day);
        // Days without payments get zeros, so the series has one row for each day of the window.
        daily.push_back(found == perDay.end() ? DailySpend{day, 0, 0, SpendMetric::zeros(dayKeys())}
                                              : DailySpend{day, found->second.at("net"), 0, found->second});
    }
    std::vector<SpendMetric> windowMetrics =
        SpendMetric::narrow(metrics(), daily, daily).value_or(std::vector<SpendMetric>{});

    std::string source = "Square's payments list, completed payments net of refunds";
    if (refundedTotal > 0) {
        // The sign is always the dollar's, whatever the currency.
        source += ", $" + NumberText::fixed(refundedTotal, 2) + " refunded";
    }
    if (const std::optional<std::string> note = excluded.exclusionNote(currency)) {
        source += ". " + *note;
    }
    if (truncated) {
        source += ". More payments than could be read in one refresh, so this is partial";
    }
    // Looked up among the grouped payments rather than the daily rows, so it does not depend on
    // the window's length.
    const auto today = perDay.find(localDays.today(now));
    const double todayValue = today == perDay.end() ? 0 : today->second.at("net");
    // The unit is usd whatever was totalled; the actual currency travels as its own argument.
    return SpendSummary(UsageUnit::usd, todayValue, 0, windowNet, 0, days, std::to_string(count) + " payments",
                        "Volume", std::move(daily), std::move(source), truncated, false, false, std::nullopt, currency,
                        std::move(windowMetrics));
}

UsageSnapshot SquareStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Square production access token."); });
    const int64_t days = context.daysToFetch();
    const Calendar calendar = Calendar::tallywick();
    // Both ends come from the same context.now and are formatted once, so every page asks for the
    // same range even if reading takes a while.
    const std::string begin = ISO8601::string(detail::LocalDays(calendar).windowStart(context.now, days));
    const std::string end = ISO8601::string(context.now);
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token},
                                        {"Square-Version", std::string(SquareDescriptor::apiVersion)},
                                        {"Accept", "application/json"}};

    detail::CursorPages pages = detail::CursorPages::read(
        context, provider, pageLimit,
        [&](const std::optional<std::string>& cursor) {
            return ProviderHTTP::get(pageURL(begin, end, cursor), headers, 15);
        },
        "payments", [](const JSONValue& page) { return page.string("cursor"); });
    // A reference, so the reversal below reorders the rows in place instead of copying what may be
    // 1000 payments (10 pages of 100).
    std::vector<JSONValue>& rows = pages.rows;
    // Read newest first, summed oldest first, so that a payment without a currency takes that of
    // the payment made before it.
    std::reverse(rows.begin(), rows.end());

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::square;
    snapshot.spendSummary = context.windowSummary(summarize(rows, days, context.now, calendar, pages.truncated));
    // Read back from the stored summary, after windowSummary has had its turn, so that both carry
    // the same value.
    snapshot.used = snapshot.spendSummary->windowValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // Checked last, once all the figures are in place.
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
