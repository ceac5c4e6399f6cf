// The Dodo Payments fetch: payment pages, the five extra lists, and the summary built from them.
#include "Providers/DodoPayments/DodoPaymentsStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/DodoPayments/DodoPaymentsDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteRevenueFigures.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/RevenuePulse.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace tw {
namespace {

using detail::RecurringRevenue;

// Turns thirty days of succeeded payments into a revenue snapshot. The fetch picks the host from
// the mode setting, reads the payment pages, then the extra lists, and gives both to summarize.
// That sorts the payments into days, has the daily series built from them, and adds recurring
// revenue when the active subscriptions were read. The summary may be built twice: when recurring
// revenue is not finite, the active subscriptions are dropped and the same payments are summarized
// again.
const std::string provider(DodoPaymentsDescriptor::providerName);
// The payments always cover the 30 days ending today, whatever window the user picked.
constexpr int64_t windowDays = 30;

// Rows keep the order in which the pages were read. The flag is set only when reading stopped at
// the page limit, and it ends up as a note in the source text.
struct Payments {
    std::vector<JSONValue> rows;
    bool truncated = false;
};

// Pages of one run differ only in their number, so the start date must stay the same from page to
// page or the pages would not line up.
URL pageURL(std::string_view host, Date since, std::size_t number) {
    URLComponents parts;
    parts.scheme = "https";
    parts.host = std::string(host);
    parts.setPath("/payments");
    parts.queryItems = std::vector<URLQueryItem>{
        {"created_at_gte", ISO8601::string(since)},
        {"status", "succeeded"},
        {"page_size", std::to_string(DodoPaymentsStrategy::pageSize)},
        {"page_number", std::to_string(number)},
    };
    std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the payments URL");
    }
    return std::move(*url);
}

// Pages numbered from 0, one after the other, until a page is not full or ten were read.
Payments readPayments(std::string_view host, Date since, const std::string& key, const FetchContext& context) {
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};
    Payments payments;
    for (std::size_t number = 0;; ++number) {
        const HTTPResponse response = context.send(ProviderHTTP::get(pageURL(host, since, number), headers, 15));
        // A failure on a later page also discards the pages already read, so a partial sum is
        // never shown as the whole.
        if (response.statusCode != 200) {
            throw ProviderHTTP::mapStatus(provider, response, context.now);
        }
        const std::optional<JSONValue> body = JSONValue::parse(
            std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
        if (!body || !body->isObject()) {
            throw ProviderError::parseFailed(provider, "the response was not a JSON object");
        }
        // A body without an "items" list counts as an empty page, which ends the reading without
        // an error.
        std::vector<JSONValue> items = body->arrayOfObjects("items").value_or(std::vector<JSONValue>{});
        const std::size_t count = items.size();
        payments.rows.insert(payments.rows.end(), std::make_move_iterator(items.begin()),
                             std::make_move_iterator(items.end()));
        // A short page is the last one. With a page size of 100, 250 payments end on a third page
        // of 50, while exactly 200 take a third, empty page to find the end.
        if (count != DodoPaymentsStrategy::pageSize) {
            return payments;
        }
        // Numbers start at 0, so with a limit of ten this holds at number 9, after the tenth
        // page's rows were added.
        if (number + 1 == DodoPaymentsStrategy::pageLimit) {
            payments.truncated = true;
            return payments;
        }
    }
}

// Notes are joined with ". " and the text ends without a full stop: first the note on excluded
// amounts, then the one on truncation.
std::string sourceText(bool isTest, const CurrencyBuckets& window, bool truncated) {
    std::string source = isTest ? "Dodo Payments, test mode" : "Dodo Payments' payment list";
    if (const std::optional<std::string> note = window.exclusionNote()) {
        source += ". " + *note;
    }
    if (truncated) {
        source += ". More than " + std::to_string(DodoPaymentsStrategy::pageLimit * DodoPaymentsStrategy::pageSize) +
                  " payments in the " + "window, so the oldest days are incomplete";
    }
    return source;
}

// The ids must match the keys of the daily maps. The average has no key of its own and names the
// two dollar keys it rests on instead.
std::vector<SpendMetric> metricList(bool withMovement) {
    using Kind = SpendMetric::Kind;
    std::vector<SpendMetric> list{
        {"payments", "Payments", 0, Kind::count, std::nullopt},
        {"subscription_payments", "Subscription payments", 0, Kind::count, std::nullopt},
        {"one_time_payments", "One-time payments", 0, Kind::count, std::nullopt},
        {"average_payment", "Avg payment", 0, Kind::money, std::vector<std::string>{"usd_amount", "usd_payments"}},
    };
    if (withMovement) {
        list.push_back({std::string(RecurringRevenue::newMetricID), "New MRR", 0, Kind::money, std::nullopt});
        list.push_back({std::string(RecurringRevenue::churnedMetricID), "Churned MRR", 0, Kind::money, std::nullopt});
    }
    return list;
}

// Letter case does not matter, so "Test" and "test" both choose the test host. Any other mode, or
// none, chooses the live one.
bool testModeOf(const FetchContext& context) {
    const std::optional<std::string> mode = AccountSettings::readable(
        DodoPaymentsDescriptor::descriptor(), DodoPaymentsDescriptor::modeOverrideKey, context.overrides);
    return mode && Text::asciiLowercased(*mode) == "test";
}

} // namespace

// The starting values of each day, so that a day without payments carries the same keys as a busy
// one.
const std::map<std::string, double>& DodoPaymentsStrategy::emptyDay() {
    static const std::map<std::string, double> day{
        {"payments", 0}, {"subscription_payments", 0}, {"one_time_payments", 0}, {"usd_payments", 0}, {"usd_amount", 0},
    };
    return day;
}

// Both maps are looked up by the day's date, so their keys must come from LocalDays with the same
// calendar, as they do in summarize.
std::vector<DailySpend> DodoPaymentsStrategy::days(const DayBuckets& daily, const DayMetrics& metrics,
                                                   const std::optional<RecurringRevenue::Movement>& movement,
                                                   Date today, const Calendar& calendar) {
    const detail::LocalDays localDays(calendar);
    std::vector<DailySpend> series;
    // Runs from 29 days back to 0, which puts the oldest day first and today last. A day whose
    // date cannot be worked out is left out, making the series shorter.
    for (int64_t back = windowDays - 1; back >= 0; --back) {
        const std::optional<Date> day = localDays.daysBefore(today, back);
        if (!day) {
            continue;
        }
        const auto buckets = daily.find(*day);
        const auto kept = metrics.find(*day);
        std::map<std::string, double> values = kept == metrics.end() ? emptyDay() : kept->second;
        // With a movement, each day gets both recurring revenue keys, at zero when nothing
        // changed, to match the two metrics metricList adds in the same case.
        if (movement) {
            const auto moved = movement->find(*day);
            const RecurringRevenue::Day change = moved == movement->end() ? RecurringRevenue::Day{} : moved->second;
            values[std::string(RecurringRevenue::newMetricID)] = change.new_;
            values[std::string(RecurringRevenue::churnedMetricID)] = change.churned;
        }
        series.push_back(DailySpend{*day, buckets == daily.end() ? 0.0 : buckets->second.usd(), 0, std::move(values)});
    }
    return series;
}

// Rows and lists are only read and the time is passed in, which lets the fetch run this a second
// time on the same payments.
SpendSummary DodoPaymentsStrategy::summarize(const std::vector<JSONValue>& rows, Date now, const Calendar& calendar,
                                             bool isTest, bool truncated,
                                             const std::optional<DodoRevenue::Lists>& lists) {
    const detail::LocalDays localDays(calendar);
    const Date today = localDays.today(now);
    const Date since = localDays.windowStart(now, windowDays);

    DayBuckets daily;
    DayMetrics dayMetrics;
    CurrencyBuckets window;
    std::vector<std::pair<Date, double>> pulseEvents;
    int64_t counted = 0;
    for (const JSONValue& row : rows) {
        const std::optional<double> amount = BalanceJSON::number(row.json(), "total_amount");
        const std::optional<std::string> created = row.string("created_at");
        const std::optional<Date> at = created ? ISO8601::parse(std::string_view(*created)) : std::nullopt;
        const std::optional<Date> day = at ? localDays.dayOf(*at) : std::nullopt;
        // A row without an amount or a readable date is skipped before anything is counted, so the
        // totals, the counts and the label agree on which payments they cover.
        if (!amount || !day) {
            continue;
        }
        // A payment that names no currency is taken as dollars. The comparison ignores case, while
        // the buckets receive the currency as it was written.
        const std::string currency = row.string("currency").value_or("usd");
        const bool dollars = Text::lowercased(currency) == "usd";
        daily[*day].add(*amount, currency);
        window.add(*amount, currency);
        ++counted;
        // An existing day is left as it is and only a new one starts from emptyDay, so a second
        // payment on the same day adds to the first.
        std::map<std::string, double>& metrics = dayMetrics.try_emplace(*day, emptyDay()).first->second;
        metrics["payments"] += 1;
        // An empty subscription id counts as none. Each payment falls into exactly one of the two
        // groups, so together they equal "payments".
        const std::optional<std::string> subscription = row.string("subscription_id");
        metrics[subscription && !subscription->empty() ? "subscription_payments" : "one_time_payments"] += 1;
        // Only dollar payments feed the average and the hourly pulse. Dollar amounts of 1000 and
        // 2000 minor units plus one euro payment give 3 payments, but 2 in "usd_payments" and 30
        // in "usd_amount".
        if (dollars) {
            const double value = Money::fromMinorUnits(*amount, currency);
            pulseEvents.emplace_back(*at, value);
            metrics["usd_payments"] += 1;
            metrics["usd_amount"] += value;
        }
    }

    // The movement needs the active subscriptions: without them neither the days nor the metrics carry it.
    const bool withMovement = lists && lists->active;
    std::optional<RecurringRevenue::Movement> movement;
    if (withMovement) {
        movement = DodoRevenue::mrrMovement(*lists, "USD", since, calendar);
    }
    // The movement and the metric list depend on the same condition; otherwise the list could name
    // metrics that the days do not carry.
    std::vector<DailySpend> series = days(daily, dayMetrics, movement, today, calendar);
    std::optional<std::vector<SpendMetric>> metrics = SpendMetric::narrow(metricList(withMovement), series, series);

    // Stays unset when the lists could not be read, which keeps that case apart from a feed that
    // was read and is empty.
    std::optional<std::vector<RecentActivity>> recent;
    if (lists) {
        std::vector<RecentActivity> feed = DodoRevenue::activity(rows, *lists, since);
        // Keeps at most the first 8 entries. The minimum matters because resizing a feed of 3 to 8
        // would add five blank entries.
        feed.resize(std::min<std::size_t>(feed.size(), 8));
        recent = std::move(feed);
    }

    const RevenuePulse::Intraday hours = RevenuePulse::intraday(pulseEvents, now, calendar);
    RevenuePulse pulse{std::nullopt, std::nullopt, hours.hourly, hours.sameTimeYesterday};
    // The flag implies that both the lists and their active subscriptions are present, which the
    // dereferences below rely on.
    if (withMovement) {
        const RecurringRevenue recurring = DodoRevenue::mrr(*lists->active, "USD");
        pulse.mrr = recurring.mrr;
        pulse.activeSubscriptions = recurring.active;
    }

    const auto todayBuckets = daily.find(today);
    const double todayValue = todayBuckets == daily.end() ? 0.0 : todayBuckets->second.usd();
    std::optional<std::string> topLabel;
    // Counts payments in every currency over the whole window, not just today's dollars; with none
    // there is no label.
    if (counted > 0) {
        topLabel = std::to_string(counted) + " payments";
    }
    // The series, metrics and feed are moved into the result, so whatever reads them has to come
    // before this point.
    return SpendSummary(UsageUnit::usd, todayValue, 0, window.usd(), 0, windowDays, std::move(topLabel), "Volume",
                        std::move(series), sourceText(isTest, window, truncated), false, false, false, std::nullopt,
                        "USD", std::move(metrics), std::move(recent), std::move(pulse));
}

UsageSnapshot DodoPaymentsStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Dodo Payments API key."); });
    const bool isTest = testModeOf(context);
    const std::string_view host = isTest ? DodoPaymentsDescriptor::testHost : DodoPaymentsDescriptor::liveHost;
    const Calendar calendar = Calendar::tallywick();
    // Uses the same time, calendar and window length as summarize, so the period asked for and the
    // period summarized begin on the same date.
    const Date since = detail::LocalDays(calendar).windowStart(context.now, windowDays);

    // The payments are essential and an error status here ends the fetch. The extra lists are
    // optional, and the summary is built even when none come back.
    const Payments payments = readPayments(host, since, key, context);
    std::optional<DodoRevenue::Lists> lists = DodoRevenue::fetch(host, since, key, context);

    SpendSummary summary = summarize(payments.rows, context.now, calendar, isTest, payments.truncated, lists);
    // Recurring revenue that overflowed is dropped with the active subscriptions, as if they could not be
    // read; only an overflow of the payments' own figures fails the fetch.
    const bool mrrFinite = !summary.pulse->mrr || std::isfinite(*summary.pulse->mrr);
    // Recurring figures are filled in only when the active subscriptions are present, and the
    // reset relies on that. The second pass then leaves out recurring revenue and its two metrics
    // but still builds the feed from the remaining lists.
    if (!mrrFinite || !RecurringRevenue::finiteMovement(summary)) {
        lists->active.reset();
        summary = summarize(payments.rows, context.now, calendar, isTest, payments.truncated, lists);
    }

    // Checked after the possible second pass, so a recurring revenue overflow has already been
    // removed and does not fail the fetch here.
    if (!detail::finiteFeedAndPulse(summary)) {
        throw ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead));
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::dodoPayments;
    // The headline figure is today's dollar revenue, not the 30-day sum, and is taken from the
    // summary before windowSummary is applied.
    snapshot.used = summary.todayValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.spendSummary = context.windowSummary(summary);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
