// Polar: the one metrics request, flows summed per local day, levels taken from the latest period.
#include "Providers/Polar/PolarDescriptor.hpp"
#include "Providers/Polar/PolarStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

HTTPResponse ok(const std::string& body) {
    return HTTPResponse(200, {}, {body.begin(), body.end()});
}

std::vector<std::string> idsOf(const std::vector<SpendMetric>& metrics) {
    std::vector<std::string> ids;
    for (const SpendMetric& metric : metrics) {
        ids.push_back(metric.id);
    }
    return ids;
}

// London, the day after the spring change: the 29th is a 23-hour day.
class PolarFetch : public test::StrategyFetch<PolarStrategy> {
protected:
    PolarFetch()
        : StrategyFetch("Europe/London", dateAt("2026-03-30T12:00:00+01:00"), PolarDescriptor::descriptor(),
                        "\tpolar_oat_token ") {}
};

TEST_F(PolarFetch, asksForThirtyDaysAndSumsThePeriodsPerLocalDay) {
    context.windowDays = 90; // the window asked for never follows the spend window
    http->enqueue(Reply::json(test::providerFixture("Polar", "metrics.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const auto request = http->lastRequest();
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(request.url(), "https://api.polar.sh/v1/metrics/"
                             "?start_date=2026-03-01&end_date=2026-03-30&interval=day&timezone=Europe%2FLondon");
    EXPECT_EQ(request.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                  {"Authorization", "Bearer polar_oat_token"}}));
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"api.polar.sh"}));

    const SpendSummary& summary = *snapshot.spendSummary;
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-03-01T00:00:00Z"));
    EXPECT_EQ(summary.daily[28].day, dateAt("2026-03-29T00:00:00Z"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-03-30T00:00:00+01:00"));
    // Local midnight of the 30th is 23:00 UTC on the 29th: that period is today's.
    EXPECT_EQ(summary.daily.back().value, 123.45);
    EXPECT_EQ(summary.daily.back().metrics, (std::map<std::string, double>{{"revenue", 123.45},
                                                                           {"orders", 3},
                                                                           {"one_time_products", 1},
                                                                           {"new_subscriptions", 2},
                                                                           {"net_revenue", 50}}));
    // Every day carries revenue and each flow some period reported, at 0 where it had none.
    EXPECT_EQ(
        summary.daily[28].metrics,
        (std::map<std::string, double>{
            {"revenue", 10}, {"orders", 1}, {"one_time_products", 0}, {"new_subscriptions", 0}, {"net_revenue", 9}}));
    EXPECT_EQ(summary.daily[5].value, 0);
    EXPECT_EQ(summary.daily[5].metrics->size(), 5u);
    EXPECT_EQ(summary.daily[5].metrics->at("orders"), 0);

    EXPECT_EQ(summary.todayValue, 123.45);
    EXPECT_EQ(snapshot.used, 123.45) << "today's revenue, not the 30-day total";
    // The period before the 30 days still counts in the window and the orders; the periods without
    // a readable time count nowhere.
    EXPECT_DOUBLE_EQ(summary.windowValue, 138.45);
    EXPECT_EQ(summary.topLabel, "5 orders");
    EXPECT_EQ(summary.topLabelTitle, "Volume");

    ASSERT_TRUE(summary.metrics.has_value());
    EXPECT_EQ(idsOf(*summary.metrics),
              (std::vector<std::string>{"orders", "one_time_products", "new_subscriptions", "net_revenue",
                                        "average_order_value", "active_subscriptions", "monthly_recurring_revenue"}));
    const auto values = test::metricValues(*summary.metrics);
    EXPECT_EQ(values.at("orders"), 4);
    EXPECT_EQ(values.at("net_revenue"), 59);
    EXPECT_DOUBLE_EQ(values.at("average_order_value"), 133.45 / 4);
    EXPECT_EQ(values.at("active_subscriptions"), 4);
    EXPECT_EQ(values.at("monthly_recurring_revenue"), 20);
    EXPECT_EQ(summary.metrics->at(4).ratioOf, (std::vector<std::string>{"revenue", "orders"}));
    EXPECT_EQ(summary.metrics->at(4).title, "Avg order value");

    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"mrr", "Monthly recurring revenue", 20, std::nullopt,
                                                                UsageUnit::usd, std::nullopt}}));
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.source, "Polar's metrics endpoint");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens);
    EXPECT_EQ(snapshot.providerID, ProviderID::polar);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.sourceLabel, "polar.metrics");
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.identity || snapshot.limit || snapshot.remaining || snapshot.resetsAt);
}

TEST(PolarSummary, whatEachPeriodContributes) {
    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-09-16T10:00:00Z");
    struct Row {
        const char* name;
        const char* body;
        double today;
        std::optional<std::string> topLabel;
        std::map<std::string, double> metrics;
        std::optional<double> mrr;
    };
    const Row rows[] = {
        {"no periods", R"({})", 0, std::nullopt, {}, std::nullopt},
        {"periods that are no list", R"({"periods":{"timestamp":"2026-09-16"}})", 0, std::nullopt, {}, std::nullopt},
        {"periods holding a non-object",
         R"({"periods":[{"timestamp":"2026-09-16","revenue":100}, 7]})",
         0,
         std::nullopt,
         {},
         std::nullopt},
        {"revenue and orders today",
         R"({"periods":[{"timestamp":"2026-09-16T00:00:00Z","revenue":12345,"orders":3}]})",
         123.45,
         "3 orders",
         {{"orders", 3}, {"average_order_value", 41.15}},
         std::nullopt},
        {"a fraction of an order is dropped from the label",
         R"({"periods":[{"timestamp":"2026-09-16","revenue":100,"orders":1.9}]})",
         1,
         "1 orders",
         {{"orders", 1.9}, {"average_order_value", 1 / 1.9}},
         std::nullopt},
        {"orders as text, a flow missing elsewhere is left out",
         R"({"periods":[{"timestamp":"2026-09-15","orders":"2","checkouts":5},{"timestamp":"2026-09-16","orders":1}]})",
         0,
         "3 orders",
         {{"orders", 3}, {"checkouts", 5}, {"average_order_value", 0}},
         std::nullopt},
        {"mistyped figures count as absent",
         R"({"periods":[{"timestamp":"2026-09-16","revenue":[1],"orders":{"n":2},"net_revenue":"lots",
             "active_subscriptions":null,"monthly_recurring_revenue":"1e999"}]})",
         0,
         std::nullopt,
         {},
         std::nullopt},
        {"the latest level wins, a level carried once keeps its value",
         R"({"periods":[{"timestamp":"2026-09-14","active_subscriptions":7,"monthly_recurring_revenue":1000},
                        {"timestamp":"2026-09-15","monthly_recurring_revenue":"2000"}]})",
         0,
         std::nullopt,
         {{"active_subscriptions", 7}, {"monthly_recurring_revenue", 20}},
         20},
        {"a timestamp that is a number is no time",
         R"({"periods":[{"timestamp":1789000000,"revenue":100,"orders":1,"monthly_recurring_revenue":100}]})",
         0,
         std::nullopt,
         {},
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [summary, mrr] = PolarStrategy::summarize(ok(row.body), now, calendar);
        EXPECT_DOUBLE_EQ(summary.todayValue, row.today);
        EXPECT_EQ(summary.topLabel, row.topLabel);
        ASSERT_TRUE(summary.metrics.has_value());
        const auto values = test::metricValues(*summary.metrics);
        EXPECT_EQ(values.size(), row.metrics.size());
        for (const auto& [id, value] : row.metrics) {
            ASSERT_TRUE(values.contains(id)) << id;
            EXPECT_DOUBLE_EQ(values.at(id), value) << id;
        }
        EXPECT_EQ(mrr, row.mrr);
        ASSERT_EQ(summary.daily.size(), 30u);
        EXPECT_TRUE(summary.daily.front().metrics->contains("revenue"));
    }

    // Without periods every day is 0 with revenue as its one key.
    const auto [empty, none] = PolarStrategy::summarize(ok("{}"), now, calendar);
    for (const DailySpend& day : empty.daily) {
        EXPECT_EQ(day.metrics, (std::map<std::string, double>{{"revenue", 0}}));
    }
    EXPECT_EQ(empty.windowValue, 0);
}

TEST(PolarSummary, westOfUTCAMidnightTimestampIsTheLocalDayItFallsOn) {
    // The periods are placed on the local day of their instant: a UTC midnight is the evening before
    // in Los Angeles.
    const Calendar calendar = test::calendarIn("America/Los_Angeles");
    const Date now = dateAt("2026-11-02T09:00:00-08:00"); // the day after the autumn change
    const auto [summary, mrr] =
        PolarStrategy::summarize(ok(R"({"periods":[{"timestamp":"2026-11-02T00:00:00Z","revenue":300},
                          {"timestamp":"2026-11-01T00:00:00-07:00","revenue":200}]})"),
                                 now, calendar);
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-11-02T00:00:00-08:00"));
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_EQ(summary.daily[28].day, dateAt("2026-11-01T00:00:00-07:00"));
    EXPECT_EQ(summary.daily[28].value, 5);
    EXPECT_EQ(summary.windowValue, 5);
}

TEST_F(PolarFetch, theServiceCountsDaysInTheCalendarsZone) {
    // Without the zone the service counts UTC days: a Los Angeles evening would already be
    // tomorrow there, and today's sales would land on a day the series does not show.
    struct Row {
        const char* zone;
        const char* now;
        const char* startDate;
        const char* endDate;
        std::optional<std::string> timezone;
    };
    const Row rows[] = {
        {"America/Los_Angeles", "2026-03-30T20:00:00-07:00", "2026-03-01", "2026-03-30", "America/Los_Angeles"},
        {"Asia/Tokyo", "2026-03-31T07:00:00+09:00", "2026-03-02", "2026-03-31", "Asia/Tokyo"},
        {"UTC", "2026-03-30T23:59:00Z", "2026-03-01", "2026-03-30", "UTC"},
        // A bare offset is no zone the service knows: the days are asked as before, without one.
        {"GMT+05:30", "2026-03-31T01:00:00+05:30", "2026-03-02", "2026-03-31", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        const TimeZone::ScopedOverride inZone{row.zone};
        reset();
        context.now = dateAt(row.now);
        http->enqueue(Reply::json(R"({"periods":[]})"));
        (void)fetch();
        std::vector<URLQueryItem> expected{
            {"start_date", row.startDate}, {"end_date", row.endDate}, {"interval", "day"}};
        if (row.timezone) {
            expected.push_back({"timezone", *row.timezone});
        }
        EXPECT_EQ(test::queryOf(http->lastRequest()), expected);
    }
}

TEST_F(PolarFetch, everyStatusButOKFails) {
    for (const test::StatusCase& row : test::statusCases("Polar", now)) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
        EXPECT_EQ(http->requestCount(), 1u);
    }
}

TEST_F(PolarFetch, bodiesThatAreNoObject) {
    auto bodies = test::unreadableBodies();
    bodies.emplace_back("an array", R"([{"timestamp":"2026-03-30","revenue":100}])");
    bodies.emplace_back("a number", "42");
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Polar", "the response was not a JSON object"));
    }
}

TEST_F(PolarFetch, hugeFigures) {
    // Finite amounts whose sum is not are refused, in the revenue (cents, so it takes many periods)
    // and in a count that only reaches the metrics.
    struct Row {
        const char* key;
        int periods;
    };
    for (const Row& row : {Row{"revenue", 120}, Row{"checkouts", 2}}) {
        SCOPED_TRACE(row.key);
        reset();
        std::string periods;
        for (int i = 0; i < row.periods; ++i) {
            periods += std::string(i > 0 ? "," : "") + R"({"timestamp":"2026-03-30T10:00:00+01:00",")" + row.key +
                       R"(":1.7e308})";
        }
        http->enqueue(Reply::json(R"({"periods":[)" + periods + "]}"));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Polar", "the figures were too large to read"));
    }

    // An order count beyond a whole number gives no label rather than a wrong one.
    reset();
    http->enqueue(Reply::json(R"({"periods":[{"timestamp":"2026-02-01","orders":1e300}]})"));
    EXPECT_EQ(fetch().spendSummary->topLabel, std::nullopt);
}

TEST_F(PolarFetch, keyChecksAndTransportErrors) {
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(" \n\t")}) {
        context.secret = token;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("Polar", "Paste a Polar organization access token."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "polar_oat_token";
    http->enqueue(Reply::error(HTTPAPIError::transport("connection reset")));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
