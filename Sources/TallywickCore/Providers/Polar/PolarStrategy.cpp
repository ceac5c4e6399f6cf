// The Polar fetch: one metrics request, summed per local day.
#include "Providers/Polar/PolarStrategy.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/TimeZone.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Polar/PolarDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <map>
#include <set>

namespace tw {
namespace {

// Fetches 30 days of metrics and turns the periods into a revenue summary. fetch builds the dated
// query and sends it; summarize maps each period to a local day, adds it to an Accumulated through
// addPeriod, lays the sums out over the whole window and lets windowMetrics list the figures. Two
// tables drive this: flows are added up, levels are overwritten by each later period. The sums
// live only for one call, so concurrent fetches share nothing but constants.
const std::string provider(PolarDescriptor::providerName);

// Money figures arrive in cents of US dollars.
double figure(double value, SpendMetric::Kind kind) {
    // A money value of 12345 becomes 123.45, while a count of 12 stays 12.
    return kind == SpendMetric::Kind::money ? Money::fromMinorUnits(value, "usd") : value;
}

// Running sums for one response. revenue and perDay gain an entry only for days some period fell
// on, while levels and mrr hold the last value read. seenFlows tells a flow reported as 0, which
// is listed, from one never reported, which is not.
struct Accumulated {
    std::map<Date, double> revenue;
    std::map<Date, std::map<std::string, double>> perDay;
    std::map<std::string, double> levels;
    std::set<std::string> seenFlows;
    double revenueTotal = 0;
    double orderTotal = 0;
    std::optional<double> mrr;
};

// Adds one period to its day. Two periods on the same local day are summed, so 1000 and 250 cents
// give 12.50. Levels and MRR are replaced instead, which makes the order of calls matter: the last
// period passed in is the one that counts as the latest.
void addPeriod(Accumulated& sums, const JSONValue& period, Date day) {
    const nlohmann::json& fields = period.json();
    // A missing revenue counts as 0 and still creates the day's entry.
    const double revenue = Money::fromMinorUnits(BalanceJSON::number(fields, "revenue").value_or(0), "usd");
    sums.revenue[day] += revenue;
    std::map<std::string, double>& figures = sums.perDay[day];
    figures["revenue"] += revenue;
    // Read apart from the flow loop because it feeds orderTotal, the source of the summary's
    // label; the loop stores the same field as a daily figure.
    const double orders = BalanceJSON::number(fields, "orders").value_or(0);
    // Replaced only when the field is present, so a later period without it does not erase the
    // value already held.
    if (const auto mrr = BalanceJSON::number(fields, "monthly_recurring_revenue")) {
        sums.mrr = Money::fromMinorUnits(*mrr, "usd");
    }
    for (const SpendMetric& flow : PolarStrategy::flows()) {
        if (const auto value = BalanceJSON::number(fields, flow.id)) {
            sums.seenFlows.insert(flow.id);
            figures[flow.id] += figure(*value, flow.kind);
        }
    }
    for (const SpendMetric& level : PolarStrategy::levels()) {
        if (const auto value = BalanceJSON::number(fields, level.id)) {
            sums.levels[level.id] = figure(*value, level.kind);
        }
    }
    sums.revenueTotal += revenue;
    sums.orderTotal += orders;
}

// Lists the reported flows in table order, then the average order value, then the levels. Entries
// copied from the tables carry 0, so the daily figures are handed to narrow to work the flows out.
// If narrow returns nothing, the list goes on empty.
std::vector<SpendMetric> windowMetrics(const Accumulated& sums, const std::vector<DailySpend>& daily) {
    std::vector<SpendMetric> listed;
    for (const SpendMetric& flow : PolarStrategy::flows()) {
        if (sums.seenFlows.contains(flow.id)) {
            listed.push_back(flow);
        }
    }
    std::vector<SpendMetric> result = SpendMetric::narrow(listed, daily, daily).value_or(std::vector<SpendMetric>{});
    // The average is derived from the daily revenue and orders figures, not read from a field, so
    // it needs orders to have been reported. Revenue needs no such test because every day carries
    // it.
    if (sums.seenFlows.contains("orders")) {
        result.push_back(SpendMetric{"average_order_value", "Avg order value", 0, SpendMetric::Kind::money,
                                     std::vector<std::string>{"revenue", "orders"}});
        result = SpendMetric::narrow(result, daily, daily).value_or(std::vector<SpendMetric>{});
    }
    // Copied by value because the table is shared and const, and the copy receives the figure.
    // Levels join after the narrowing since the daily figures hold no entry for them.
    for (SpendMetric level : PolarStrategy::levels()) {
        if (const auto found = sums.levels.find(level.id); found != sums.levels.end()) {
            level.value = found->second;
            result.push_back(std::move(level));
        }
    }
    return result;
}

} // namespace

const std::vector<SpendMetric>& PolarStrategy::flows() {
    using Kind = SpendMetric::Kind;
    // Each id is both the JSON field looked up in a period and the key of the daily figure, so it
    // has to match the service's spelling. The order here is the order of listing, and the zeros
    // are placeholders.
    static const std::vector<SpendMetric> list{
        {"orders", "Orders", 0, Kind::count, std::nullopt},
        {"one_time_products", "One-time purchases", 0, Kind::count, std::nullopt},
        {"new_subscriptions", "New subscriptions", 0, Kind::count, std::nullopt},
        {"renewed_subscriptions", "Renewals", 0, Kind::count, std::nullopt},
        {"canceled_subscriptions", "Cancellations", 0, Kind::count, std::nullopt},
        {"checkouts", "Checkouts", 0, Kind::count, std::nullopt},
        {"net_revenue", "Net revenue", 0, Kind::money, std::nullopt},
    };
    return list;
}

const std::vector<SpendMetric>& PolarStrategy::levels() {
    using Kind = SpendMetric::Kind;
    // The MRR field is also read into Accumulated::mrr, which supplies the snapshot's extra
    // window; this entry makes it a listed metric as well.
    static const std::vector<SpendMetric> list{
        {"active_subscriptions", "Active subscriptions", 0, Kind::count, std::nullopt},
        {"monthly_recurring_revenue", "MRR", 0, Kind::money, std::nullopt},
    };
    return list;
}

std::pair<SpendSummary, std::optional<double>> PolarStrategy::summarize(const HTTPResponse& response, Date now,
                                                                        const Calendar& calendar) {
    // Only the body itself has to be an object. If it has no periods array, the result is a
    // summary of zeros, not an error.
    const JSONValue body = detail::objectBody(response, provider);

    const detail::LocalDays localDays(calendar);
    Accumulated sums;
    for (const JSONValue& period : body.arrayOfObjects("periods").value_or(std::vector<JSONValue>{})) {
        const std::optional<Date> at = ISO8601::parse(period.string("timestamp"));
        // A period whose timestamp does not parse, or yields no local day, is left out of every
        // sum.
        if (const std::optional<Date> day = at ? localDays.dayOf(*at) : std::nullopt) {
            addPeriod(sums, period, *day);
        }
    }

    // Every day carries revenue, and every flow some period reported, so that narrowing the summary
    // to a shorter window can recompute them.
    std::vector<std::string> carried{"revenue"};
    for (const SpendMetric& flow : flows()) {
        if (sums.seenFlows.contains(flow.id)) {
            carried.push_back(flow.id);
        }
    }
    std::vector<DailySpend> daily;
    // Walks the window instead of the collected days, so a day without a period still appears,
    // with zero revenue.
    for (const Date day : localDays.window(now, windowDays)) {
        const auto revenue = sums.revenue.find(day);
        const auto figures = sums.perDay.find(day);
        std::map<std::string, double> metrics =
            figures == sums.perDay.end() ? std::map<std::string, double>{} : figures->second;
        // std::map::merge leaves existing keys alone, so only the gaps are filled: a day with 3
        // orders and no checkouts figure keeps the 3 and gains checkouts 0.
        metrics.merge(SpendMetric::zeros(carried));
        daily.push_back(DailySpend{day, revenue == sums.revenue.end() ? 0 : revenue->second, 0, std::move(metrics)});
    }

    // Has to run before daily is moved into the summary below.
    std::vector<SpendMetric> metrics = windowMetrics(sums, daily);
    const auto today = sums.revenue.find(localDays.today(now));
    const double todayValue = today == sums.revenue.end() ? 0 : today->second;
    std::optional<std::string> topLabel;
    // A total beyond a whole number gives no label rather than a count the service never sent.
    if (const std::optional<int64_t> orders = exactInt64(sums.orderTotal); orders && sums.orderTotal > 0) {
        // A total of 12 gives "12 orders"; a total of 0 leaves the label absent.
        topLabel = std::to_string(*orders) + " orders";
    }
    SpendSummary summary(UsageUnit::usd, todayValue, 0, sums.revenueTotal, 0, windowDays, std::move(topLabel), "Volume",
                         std::move(daily), "Polar's metrics endpoint", false, false, false, std::nullopt, "USD",
                         std::move(metrics));
    return {std::move(summary), sums.mrr};
}

UsageSnapshot PolarStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Polar organization access token."); });

    // One calendar serves the query dates, the zone sent and the summing, so the days asked for
    // are cut the same way as the days reported.
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    URLComponents parts(PolarDescriptor::metricsURL());
    // Both ends are local dates and today is included: on 30 June the range runs from 1 June.
    std::vector<URLQueryItem> query{{"start_date", localDays.dashedKey(localDays.windowStart(context.now, windowDays))},
                                    {"end_date", localDays.dashedKey(localDays.today(context.now))},
                                    {"interval", "day"}};
    // The service counts its days in UTC unless told the zone; without it the evening west of UTC
    // would fall into tomorrow. A bare offset names no zone it knows, so it is not sent.
    if (const std::optional<std::string> zone = calendar.timeZone().databaseName()) {
        query.push_back({"timezone", *zone});
    }
    parts.queryItems = std::move(query);
    const std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the metrics URL");
    }

    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, headers, 15));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    auto [summary, mrr] = summarize(response, context.now, calendar);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::polar;
    // The headline figure is today's revenue; the 30-day total stays inside the summary.
    snapshot.used = summary.todayValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    if (mrr) {
        snapshot.extraWindows.push_back(
            NamedWindow{"mrr", "Monthly recurring revenue", *mrr, std::nullopt, UsageUnit::usd, std::nullopt});
    }
    // The request covers 30 days in every case, and the context then fits the summary to the
    // chosen spend window.
    snapshot.spendSummary = context.windowSummary(summary);
    // Comes last so that the check sees the extra window and the summary too.
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
