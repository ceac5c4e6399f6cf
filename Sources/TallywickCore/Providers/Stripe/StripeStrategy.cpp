// The Stripe fetch: ledger pages, the two extra lists, and the summary built from them.
#include "Providers/Stripe/StripeStrategy.hpp"

#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteRevenueFigures.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Stripe/StripeDescriptor.hpp"
#include "Providers/Stripe/StripeList.hpp"
#include "Support/Model/RevenuePulse.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {
namespace {

using detail::RecurringRevenue;

// Reads up to thirty days of Stripe balance entries and turns them into a spend summary and a
// usage snapshot. `fetch` pages through the ledger first, asks for the optional events and
// subscriptions next, then hands all three to `summarize`. That sorts the rows into per-day
// buckets and metric maps keyed by local day, which `days` joins into one series, oldest first. A
// ledger failure ends the fetch, while a missing extra list only leaves its own figures out. The
// bucketing and the series must use the same calendar, or their day keys will not meet.
const std::string provider(StripeDescriptor::providerName);
// The ledger always covers the 30 days ending today, whatever window the user picked.
constexpr int64_t windowDays = 30;

// The rows of every page read and whether the ledger went on beyond the page cap.
struct Ledger {
    std::vector<JSONValue> rows;
    // Set only when the last permitted page still pointed to another one, so a ledger that ends
    // exactly on the cap is not marked.
    bool truncated = false;
};

// Follows the cursor from page to page and appends the rows in the order received. It throws on
// the first page that fails, discarding the rows gathered so far, so a caller never gets a ledger
// cut short by an error.
Ledger readLedger(Date since, const std::string& key, const FetchContext& context) {
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};
    Ledger ledger;
    // Cursors already asked for: a server that hands one out again would otherwise loop.
    std::set<std::string> seen;
    // Empty for the first request, which makes `pageURL` leave out `starting_after`.
    std::optional<std::string> cursor;
    for (std::size_t pages = 1;; ++pages) {
        const HTTPResponse response =
            context.send(ProviderHTTP::get(StripeStrategy::pageURL(since, cursor), headers, 15));
        if (response.statusCode != 200) {
            throw ProviderHTTP::mapStatus(provider, response, context.now);
        }
        const std::optional<JSONValue> page = detail::StripeList::object(response);
        if (!page) {
            throw ProviderError::parseFailed(provider, "the response was not a JSON object");
        }
        // A page without a `data` array counts as an empty page, not as an error.
        std::vector<JSONValue> data = page->arrayOfObjects("data").value_or(std::vector<JSONValue>{});
        // The cursor has to be worked out before the next statement, which moves the rows out of
        // `data`.
        std::optional<std::string> next = detail::StripeList::nextCursor(*page, data);
        ledger.rows.insert(ledger.rows.end(), std::make_move_iterator(data.begin()),
                           std::make_move_iterator(data.end()));
        // Stops when there is no further page or when the cursor was seen before. `insert` both
        // records the cursor and tells whether it was new.
        if (!next || !seen.insert(*next).second) {
            return ledger;
        }
        // Checked after the end-of-list test, so reaching here means more entries exist. With a
        // limit of 10 the tenth page is kept and an eleventh is never requested.
        if (pages == StripeStrategy::pageLimit) {
            ledger.truncated = true;
            return ledger;
        }
        cursor = std::move(next);
    }
}

// Adds one US-dollar ledger row to its day's metrics, by the row's reporting category.
void addToMetrics(std::map<std::string, double>& day, const std::string& label, const JSONValue& row) {
    // Reads an amount in cents and gives dollars, so 1250 becomes 12.50; a missing field adds 0.
    // The currency is fixed because `summarize` passes only dollar rows.
    const auto dollars = [&](std::string_view key) {
        return Money::fromMinorUnits(BalanceJSON::number(row.json(), key).value_or(0), "usd");
    };
    // Net grows for each row, whatever branch follows. A charge with amount 10000, fee 320 and net
    // 9680 adds 100.00 to gross, -3.20 to fees and 96.80 to net.
    day["net"] += dollars("net");
    if (label == "charge" || label == "payment") {
        day["charges"] += 1;
        day["gross"] += dollars("amount");
        // Fees are kept as negative figures: the row's `fee` is a positive cost, so it is
        // subtracted.
        day["fees"] -= dollars("fee");
    } else if (label == "refund" || label == "payment_refund" || label == "refund_failure") {
        // Uses the row's net, which already has its fee taken off, so booking the fee again under
        // fees would count it twice.
        day["refunds"] += dollars("net");
    } else if (label == "dispute" || label == "dispute_reversal") {
        day["disputes"] += dollars("net");
    } else if (label == "fee" || label == "stripe_fee" || label == "application_fee") {
        // These rows are themselves fees, so their signed net is added as it stands: -200 lowers
        // fees by 2.00.
        day["fees"] += dollars("net");
    } else {
        // A category not named above shows up in net, and only its fee part is split out here.
        day["fees"] -= dollars("fee");
    }
}

// The category with the largest total in magnitude; of equal magnitudes, the one met first.
std::optional<std::string> largestCategory(const detail::LabelTotals& categories) {
    // Points into `categories`, which outlives the loop. The strict comparison below keeps the
    // earlier entry on a tie: with -50 first and 50 second, -50 stays. No entries gives no
    // category.
    const std::pair<std::string, double>* leader = nullptr;
    for (const auto& entry : categories.entries()) {
        if (leader == nullptr || std::fabs(entry.second) > std::fabs(leader->second)) {
            leader = &entry;
        }
    }
    return leader == nullptr ? std::nullopt : std::optional<std::string>(leader->first);
}

// Builds one line of text in which each note brings its own leading full stop, so any subset of
// notes joins cleanly and the line ends without one.
std::string sourceText(const CurrencyBuckets& window, bool truncated,
                       const std::optional<StripeRevenue::Events>& events) {
    std::string source = "Stripe's balance transaction ledger, net of fees";
    if (const std::optional<std::string> note = window.exclusionNote()) {
        source += ". " + *note;
    }
    if (truncated) {
        // The count is the page cap times the page size, 10 * 100 = 1000, so the text follows if
        // either constant changes.
        source += ". More than " + std::to_string(StripeStrategy::pageLimit * StripeStrategy::pageSize) +
                  " ledger entries in the " + "window, so the oldest days are incomplete";
    }
    if (events && events->truncated) {
        source += ". More events than one refresh reads, so MRR movement is partial";
    }
    return source;
}

// An absent value passes, because a figure that was not read is no overflow.
bool finite(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

} // namespace

// Matched against a row's `type`, not its reporting category, before anything is added up.
const std::set<std::string>& StripeStrategy::movementTypes() {
    static const std::set<std::string> types{
        "payout",
        "payout_cancel",
        "payout_failure",
        "payout_minimum_balance_hold",
        "payout_minimum_balance_release",
        "transfer",
        "transfer_cancel",
        "transfer_failure",
        "transfer_refund",
        "topup",
        "topup_reversal",
        "reserve_hold",
        "reserve_release",
        "reserved_funds",
        "payment_network_reserve_hold",
        "payment_network_reserve_release",
    };
    return types;
}

// The average names gross and charges as its inputs, so the day maps need not carry a value of its
// own.
const std::vector<SpendMetric>& StripeStrategy::metrics() {
    using Kind = SpendMetric::Kind;
    static const std::vector<SpendMetric> list{
        {"charges", "Charges", 0, Kind::count, std::nullopt},
        {"gross", "Gross volume", 0, Kind::money, std::nullopt},
        {"refunds", "Refunds", 0, Kind::money, std::nullopt},
        {"disputes", "Disputes", 0, Kind::money, std::nullopt},
        {"fees", "Stripe fees", 0, Kind::money, std::nullopt},
        {"net", "Net volume", 0, Kind::money, std::nullopt},
        {"average_charge", "Avg charge", 0, Kind::money, std::vector<std::string>{"gross", "charges"}},
    };
    return list;
}

// These ids must stay equal to the keys that `days` writes into each day's map.
const std::vector<SpendMetric>& StripeStrategy::mrrMetrics() {
    static const std::vector<SpendMetric> list{
        {"new_mrr", "New MRR", 0, SpendMetric::Kind::money, std::nullopt},
        {"churned_mrr", "Churned MRR", 0, SpendMetric::Kind::money, std::nullopt},
    };
    return list;
}

// Seeds each day's map with zeros. The two recurring-revenue ids stay out, so they are absent, not
// zero, when the events were not read.
const std::vector<std::string>& StripeStrategy::dayMetricIDs() {
    static const std::vector<std::string> ids{"charges", "gross", "refunds", "disputes", "fees", "net"};
    return ids;
}

URL StripeStrategy::pageURL(Date since, const std::optional<std::string>& after) {
    std::optional<URLComponents> parts = URLComponents::make(StripeDescriptor::apiAddress("balance_transactions"));
    std::optional<URL> url;
    if (parts) {
        // The window start is sent as whole seconds, with any fraction cut off.
        parts->queryItems = std::vector<URLQueryItem>{
            {"created[gte]", std::to_string(truncInt64(since.timeIntervalSince1970()))},
            {"limit", std::to_string(pageSize)},
        };
        if (after) {
            parts->queryItems->emplace_back("starting_after", *after);
        }
        url = parts->url();
    }
    // Covers both failures: an address that could not be split into parts and parts that do not
    // form a URL.
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the balance transaction URL");
    }
    return std::move(*url);
}

std::vector<DailySpend> StripeStrategy::days(const DayBuckets& daily, const DayMetrics& metrics,
                                             const std::optional<RecurringRevenue::Movement>& movement, Date today,
                                             const Calendar& calendar) {
    const detail::LocalDays localDays(calendar);
    const std::map<std::string, double> seed = SpendMetric::zeros(dayMetricIDs());
    std::vector<DailySpend> series;
    // Counts from 29 days back down to 0, so today is included and comes last.
    for (int64_t back = windowDays - 1; back >= 0; --back) {
        // A day the calendar cannot give is left out, so the series may hold fewer than 30
        // entries.
        const std::optional<Date> day = localDays.daysBefore(today, back);
        if (!day) {
            continue;
        }
        // Lookups are by exact date, so the keys must be the day values that `LocalDays` gave in
        // `summarize`.
        const auto buckets = daily.find(*day);
        const auto kept = metrics.find(*day);
        std::map<std::string, double> values = kept == metrics.end() ? seed : kept->second;
        // When events were read, each day gets both keys, with a default `Day` where nothing
        // moved.
        if (movement) {
            const auto moved = movement->find(*day);
            const RecurringRevenue::Day change = moved == movement->end() ? RecurringRevenue::Day{} : moved->second;
            values["new_mrr"] = change.new_;
            values["churned_mrr"] = change.churned;
        }
        series.push_back(DailySpend{*day, buckets == daily.end() ? 0.0 : buckets->second.usd(), 0, std::move(values)});
    }
    return series;
}

SpendSummary StripeStrategy::summarize(const std::vector<JSONValue>& rows, Date now, const Calendar& calendar,
                                       bool truncated, const std::optional<StripeRevenue::Events>& events,
                                       const std::optional<std::vector<JSONValue>>& subscriptions) {
    std::vector<RecentActivity> activities;
    if (events) {
        for (const JSONValue& event : events->list) {
            if (std::optional<RecentActivity> entry = StripeRevenue::activity(event)) {
                activities.push_back(std::move(*entry));
            }
        }
    }
    std::optional<RecurringRevenue::Movement> movement;
    // Must run before the feed is shortened further down, since the movement needs all the
    // activities.
    if (events) {
        movement = StripeRevenue::mrrMovement(activities, "USD", calendar);
    }

    const detail::LocalDays localDays(calendar);
    const Date today = localDays.today(now);
    const std::map<std::string, double> seed = SpendMetric::zeros(dayMetricIDs());
    DayBuckets daily;
    DayMetrics dayMetrics;
    CurrencyBuckets window;
    detail::LabelTotals categories;
    std::vector<std::pair<Date, double>> intraday;
    for (const JSONValue& row : rows) {
        const std::string type = row.string("type").value_or("");
        if (movementTypes().contains(type)) {
            continue;
        }
        const std::optional<double> net = BalanceJSON::number(row.json(), "net");
        const std::optional<double> created = BalanceJSON::number(row.json(), "created");
        // Without a net amount or a time the row can be neither valued nor placed, so it is
        // skipped.
        if (!net || !created) {
            continue;
        }
        const Date at = Date::fromTimeIntervalSince1970(*created);
        const std::optional<Date> day = localDays.dayOf(at);
        if (!day) {
            continue; // a time no calendar day holds
        }
        // A row without a currency is taken as dollars; the comparison ignores case.
        const std::string currency = row.string("currency").value_or("usd");
        const bool dollars = Text::lowercased(currency) == "usd";
        daily[*day].add(*net, currency);
        if (dollars) {
            intraday.emplace_back(at, Money::fromMinorUnits(*net, currency));
        }
        window.add(*net, currency);
        if (!dollars) {
            continue; // other currencies reach only the buckets and their note
        }
        // Falls back on the transaction type when the row has no reporting category.
        const std::string label = row.string("reporting_category").value_or(type);
        categories.add(label, Money::fromMinorUnits(*net, currency));
        // `try_emplace` puts in the zero seed only for the day's first dollar row; later rows add
        // to the same map.
        addToMetrics(dayMetrics.try_emplace(*day, seed).first->second, label, row);
    }

    std::vector<DailySpend> series = days(daily, dayMetrics, movement, today, calendar);
    // A copy, because `metrics()` returns the shared static list and the next step may extend it.
    std::vector<SpendMetric> list = metrics();
    if (events) {
        list.insert(list.end(), mrrMetrics().begin(), mrrMetrics().end());
    }
    // Needs the finished series, so it has to come before the series is moved into the result.
    std::optional<std::vector<SpendMetric>> narrowed = SpendMetric::narrow(list, series, series);

    const auto todayBuckets = daily.find(today);
    const double todayValue = todayBuckets == daily.end() ? 0.0 : todayBuckets->second.usd();

    const RevenuePulse::Intraday hours = RevenuePulse::intraday(intraday, now, calendar);
    // Recurring revenue starts empty and is filled only from a subscription list that was read,
    // which keeps "unknown" apart from zero.
    RevenuePulse pulse{std::nullopt, std::nullopt, hours.hourly, hours.sameTimeYesterday};
    if (subscriptions) {
        const RecurringRevenue recurring = StripeRevenue::mrr(*subscriptions, "USD");
        pulse.mrr = recurring.mrr;
        pulse.activeSubscriptions = recurring.active;
    }

    std::optional<std::vector<RecentActivity>> recent;
    if (events) {
        // The feed keeps the first 8 activities in list order. Taking the minimum stops `resize`
        // from padding a shorter list: 20 become 8, 3 stay 3.
        activities.resize(std::min<std::size_t>(activities.size(), 8));
        recent = std::move(activities);
    }
    return SpendSummary(UsageUnit::usd, todayValue, 0, window.usd(), 0, windowDays, largestCategory(categories),
                        "Largest category", std::move(series), sourceText(window, truncated, events), false, false,
                        false, std::nullopt, "USD", std::move(narrowed), std::move(recent), std::move(pulse));
}

UsageSnapshot StripeStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Stripe secret or restricted key."); });
    const Calendar calendar = Calendar::tallywick();
    // The same calendar sets the window start here and the day boundaries in `summarize`.
    const Date since = detail::LocalDays(calendar).windowStart(context.now, windowDays);

    // Read first, so a ledger error ends the fetch before the extra lists are requested.
    const Ledger ledger = readLedger(since, key, context);
    std::optional<StripeRevenue::Events> events = StripeRevenue::fetchEvents(since, key, context);
    std::optional<std::vector<JSONValue>> subscriptions = StripeRevenue::fetchSubscriptions(key, context);

    SpendSummary summary = summarize(ledger.rows, context.now, calendar, ledger.truncated, events, subscriptions);
    // Figures an extra list gave that overflowed are dropped with that list, as if it could not be read;
    // only an overflow of the ledger's own figures fails the fetch.
    if (!finite(summary.pulse->mrr)) {
        // Clearing the list and summarizing again removes every figure that came from it, leaving
        // no partial values behind.
        subscriptions.reset();
        summary = summarize(ledger.rows, context.now, calendar, ledger.truncated, events, subscriptions);
    }
    if (!RecurringRevenue::finiteMovement(summary)) {
        // Tested on the summary as it now stands, so a subscription list dropped above stays
        // dropped. Without events the feed, the movement and its two metrics all go.
        events.reset();
        summary = summarize(ledger.rows, context.now, calendar, ledger.truncated, events, subscriptions);
    }

    if (!detail::finiteFeedAndPulse(summary)) {
        throw ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead));
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::stripe;
    // Taken from the full summary, before `windowSummary` is applied to it below.
    snapshot.used = summary.todayValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.spendSummary = context.windowSummary(summary);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
