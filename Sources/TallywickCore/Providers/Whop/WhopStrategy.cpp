// The Whop fetch: cursor pages of payments, the collected ones summed per local day in one currency.
#include "Providers/Whop/WhopStrategy.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/CurrencyBuckets.hpp"
#include "Providers/Shared/CursorPages.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Whop/WhopDescriptor.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <map>
#include <set>
#include <utility>

namespace tw {
namespace {

// Turns pages of payments into one spend summary. fetch() takes the key and the window from the
// context, then gives CursorPages two callbacks: one requests a page through pageURL(), the other,
// nextCursor(), decides whether another page follows. The gathered rows go to summarize(), which
// dates each one with paidAt(), settles on a single currency and totals it both per day and
// overall. summarize() and paidAt() work from their arguments alone, without the fetch context.
const std::string provider(WhopDescriptor::providerName);

// Seconds since 1970 of 10000-01-01T00:00:00Z: the calendar forms no later day.
constexpr double endSecond1970 = 253402300800.0;

// The ids of the first five entries in metrics(), used to start a day at zero so that a day
// without payments has the same keys as a busy one. The average is not among them, as it is formed
// from two of these figures and cannot be added up.
const std::vector<std::string>& dayKeys() {
    static const std::vector<std::string> keys{"payments", "new_subscriptions", "renewals", "after_fees", "refunds"};
    return keys;
}

// A collected payment; amounts in units of `currency` (upper case).
struct Payment {
    Date day;
    std::string currency;
    double amount = 0;
    double refunded = 0;
    bool isNew = false;
};

// A paid time given as a number: only a moment after 1970 is a collection.
std::optional<Date> fromSeconds(double number) {
    // Written as a negated comparison so that NaN is turned away too: NaN > 0 is false.
    if (!(number > 0)) {
        return std::nullopt;
    }
    // Above 1e12 seconds is tens of thousands of years away: such a value is milliseconds.
    const double seconds = number > 1e12 ? number / 1000.0 : number;
    // Tested after the scaling, so 1700000000000 becomes 1700000000 seconds and passes. Exactly
    // 1e12 is not scaled and is refused here, as is infinity.
    if (seconds >= endSecond1970) {
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(seconds);
}

// The cursor of the next page, when the page says there is one.
std::optional<std::string> nextCursor(const JSONValue& page) {
    const std::optional<JSONValue> info = page.object("page_info");
    // The walk starts from a pointer to info's JSON and gives a pointer back, so info has to stay
    // alive while the flag is read.
    const nlohmann::json* more = info ? BalanceJSON::walk(&info->json(), {"has_next_page"}) : nullptr;
    // Only a JSON true carries on. A missing flag, a null or the text "true" ends the list.
    if (!more || !more->is_boolean() || !more->get<bool>()) {
        return std::nullopt;
    }
    std::optional<std::string> cursor = info->string("end_cursor");
    // A page that promises more but gives no usable cursor is treated as the last one.
    if (!cursor || cursor->empty()) {
        return std::nullopt;
    }
    return cursor;
}

} // namespace

const std::vector<SpendMetric>& WhopStrategy::metrics() {
    using Kind = SpendMetric::Kind;
    // The average names the two ids it is made from, after_fees and payments, where the other
    // entries name none.
    static const std::vector<SpendMetric> list{
        {"payments", "Payments", 0, Kind::count, std::nullopt},
        {"new_subscriptions", "New purchases", 0, Kind::count, std::nullopt},
        {"renewals", "Renewals and other", 0, Kind::count, std::nullopt},
        {"after_fees", "After Whop's fees", 0, Kind::money, std::nullopt},
        {"refunds", "Refunds", 0, Kind::money, std::nullopt},
        {"average_payment", "Avg payment", 0, Kind::money, std::vector<std::string>{"after_fees", "payments"}},
    };
    return list;
}

URL WhopStrategy::pageURL(const std::string& createdAfter, const std::optional<std::string>& after) {
    URLComponents parts(WhopDescriptor::paymentsURL());
    // Each page repeats the same start and page size. Only the cursor differs, and the first page
    // goes without one.
    std::vector<URLQueryItem> query{{"created_after", createdAfter}, {"first", std::to_string(pageSize)}};
    if (after) {
        query.emplace_back("after", *after);
    }
    parts.queryItems = std::move(query);
    std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the payments URL");
    }
    return std::move(*url);
}

std::optional<Date> WhopStrategy::paidAt(const JSONValue& row) {
    const std::optional<JSONValue> paid = row.value("paid_at");
    if (!paid) {
        return std::nullopt;
    }
    if (paid->json().is_string()) {
        // A text holding a number is read as that number, never as a date: "0" and "-5" are no
        // collection times, though a date reader would place them in 1970.
        const std::string text = Text::trimmed(paid->json().get<std::string>());
        // Wrapped as a JSON string so that one parser serves both forms: "1700000000" and
        // 1700000000 give the same moment. Only a text that is no number goes on to the ISO 8601
        // reader.
        if (const std::optional<double> number = JSONNumber::parse(nlohmann::json(text))) {
            return fromSeconds(*number);
        }
        return ISO8601::parse(text);
    }
    const std::optional<double> number = JSONNumber::parse(paid->json());
    // A value that is no number leaves the payment without a collection time, and summarize() then
    // passes over it.
    return number ? fromSeconds(*number) : std::nullopt;
}

SpendSummary WhopStrategy::summarize(const std::vector<JSONValue>& rows, int64_t days, Date now,
                                     const Calendar& calendar, bool truncated) {
    const detail::LocalDays localDays(calendar);
    std::vector<Payment> payments;
    std::string currency = "USD";
    // The first pass only collects. The reported currency is not settled until the last collected
    // payment has been seen, so nothing can be totalled yet.
    for (const JSONValue& row : rows) {
        const std::optional<Date> paid = paidAt(row);
        const std::optional<Date> day = paid ? localDays.dayOf(*paid) : std::nullopt;
        // Skipped before its currency is looked at, so a payment that was not collected cannot
        // change the currency in force.
        if (!day) {
            continue;
        }
        // The code carries over to later rows. Collected rows with "eur", none and "usd" become
        // EUR, EUR and USD; the report is then in USD and the first two are left out of its
        // totals.
        if (const std::optional<std::string> own = row.string("currency"); own && !own->empty()) {
            currency = Text::asciiUppercased(*own);
        }
        // A missing amount is taken as 0, yet the payment still counts as one. A billing reason
        // other than "subscription_create", or none at all, puts it among the renewals.
        payments.push_back(Payment{*day, currency, BalanceJSON::number(row.json(), "amount_after_fees").value_or(0),
                                   BalanceJSON::number(row.json(), "refunded_amount").value_or(0),
                                   row.string("billing_reason") == "subscription_create"});
    }

    // Amounts are never added across currencies: only the reported one is totalled.
    CurrencyBuckets excluded;
    std::map<Date, std::map<std::string, double>> perDay;
    std::map<Date, double> valuePerDay;
    int64_t count = 0;
    double windowValue = 0;
    double refundedTotal = 0;
    for (const Payment& payment : payments) {
        // By now `currency` holds the final value of the first pass, not the one this payment was
        // read under.
        if (payment.currency != currency) {
            // Left-out payments are gathered net of refunds, by currency, for the note in the
            // source text. They reach neither the days nor the count.
            excluded.totals[Text::lowercased(payment.currency)] += payment.amount - payment.refunded;
            continue;
        }
        // Inserts only when the day has no entry yet, so a second payment on that day adds to the
        // first one's figures instead of resetting them.
        auto [entry, fresh] = perDay.try_emplace(payment.day);
        if (fresh) {
            entry->second = SpendMetric::zeros(dayKeys());
        }
        std::map<std::string, double>& figures = entry->second;
        figures["payments"] += 1;
        figures[payment.isNew ? "new_subscriptions" : "renewals"] += 1;
        figures["after_fees"] += payment.amount;
        // Kept as a negative figure, while after_fees stays gross of refunds. A payment of 50 with
        // 20 refunded gives after_fees 50, refunds -20 and a day value of 30.
        figures["refunds"] -= payment.refunded;
        valuePerDay[payment.day] += payment.amount - payment.refunded;
        // These totals run over the payments themselves, not over the days listed below.
        ++count;
        windowValue += payment.amount - payment.refunded;
        refundedTotal += payment.refunded;
    }

    std::vector<DailySpend> daily;
    // A window of less than one day gives an empty list. Otherwise each day of the window gets a
    // row, with zeros where nothing was collected.
    for (const Date day : days < 1 ? std::vector<Date>{} : localDays.window(now, days)) {
        const auto found = perDay.find(day);
        daily.push_back(found == perDay.end() ? DailySpend{day, 0, 0, SpendMetric::zeros(dayKeys())}
                                              : DailySpend{day, valuePerDay.at(day), 0, found->second});
    }
    // Reads `daily`, so it has to run before the list is moved into the summary.
    std::vector<SpendMetric> windowMetrics =
        SpendMetric::narrow(metrics(), daily, daily).value_or(std::vector<SpendMetric>{});

    std::string source = "Whop's payments list, collected payments after Whop's fees";
    // The running total keeps its positive sign, unlike the "refunds" figure, so the sentence can
    // name it as an amount refunded.
    if (refundedTotal > 0) {
        source += ", " + NumberText::fixed(refundedTotal, 2) + " refunded";
    }
    if (const std::optional<std::string> note = excluded.exclusionNote(currency)) {
        source += ". " + *note;
    }
    if (truncated) {
        source += ". More payments than could be read in one refresh, so this is partial";
    }
    // Looked up among the days that had payments, so a day with none yet gives 0.
    const auto today = valuePerDay.find(localDays.today(now));
    const double todayValue = today == valuePerDay.end() ? 0 : today->second;
    // The unit is usd whatever was collected. The currency the amounts are really in travels as an
    // argument of its own.
    return SpendSummary(UsageUnit::usd, todayValue, 0, windowValue, 0, days, std::to_string(count) + " payments",
                        "Volume", std::move(daily), std::move(source), truncated, false, false, std::nullopt, currency,
                        std::move(windowMetrics));
}

UsageSnapshot WhopStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Whop API key with payment read access."); });
    const int64_t days = context.daysToFetch();
    const Calendar calendar = Calendar::tallywick();
    // The request filters by when a payment was created, while summarize() files it under the day
    // it was paid.
    const std::string begin = ISO8601::string(detail::LocalDays(calendar).windowStart(context.now, days));
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};

    // The read is bounded by pageLimit: ten pages of 100 make at most 1000 payments. When
    // pages.truncated is set, the summary says in its source that it is partial.
    const detail::CursorPages pages = detail::CursorPages::read(
        context, provider, pageLimit,
        [&](const std::optional<std::string>& cursor) {
            return ProviderHTTP::get(pageURL(begin, cursor), headers, 15);
        },
        "data", nextCursor);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::whop;
    snapshot.spendSummary = context.windowSummary(summarize(pages.rows, days, context.now, calendar, pages.truncated));
    // Taken from the summary after windowSummary() has returned it, so the headline figure and the
    // summary show the same amount.
    snapshot.used = snapshot.spendSummary->windowValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
