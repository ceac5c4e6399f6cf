// Render: the service list, the one bandwidth request and the local-day sums it gives.
#include "Providers/Render/RenderDescriptor.hpp"
#include "Providers/Render/RenderStrategy.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Runs the Render strategy against scripted replies and checks both sides of the exchange: the
// addresses and query items sent, and the daily sums, top service and identity that come back. A
// fetch takes two replies in a fixed order, the service list and then the bandwidth series, so
// each test queues them in that order. The service ids of the first answer become the resource
// items of the second request. Tests that loop over cases install a new scripted client per case,
// in the fixture and in the context alike. One test calls the summing step directly, without HTTP.
const std::string servicesAddress = "https://api.render.com/v1/services";
const std::string bandwidthAddress = "https://api.render.com/v1/metrics/bandwidth";

// Ids count from 1 and carry no name, so a count of 2 gives srv-1 and srv-2, and a service from
// this list can only be labelled by its id. The std::string in the middle is what makes the
// joining legal, as the conditional before it yields a plain character pointer.
std::string servicesBody(int count) {
    std::string body = "[";
    for (int i = 1; i <= count; ++i) {
        body += (i > 1 ? "," : "") + std::string(R"({"service":{"id":"srv-)") + std::to_string(i) + R"("}})";
    }
    return body + "]";
}

// London, the day after the spring change: a three-day window holds a 23-hour day.
class RenderFetch : public test::StrategyFetch<RenderStrategy> {
protected:
    // The key is padded with blanks and a line break on purpose: the requests are expected to
    // carry it trimmed, as "Bearer rnd_secret".
    RenderFetch()
        : StrategyFetch("Europe/London", dateAt("2026-03-30T12:00:00+01:00"), RenderDescriptor::descriptor(),
                        "  rnd_secret\n") {}
};

TEST_F(RenderFetch, listsThenAsksOnceForEveryServiceAndSumsPerLocalDay) {
    // Three days ending on the 30th cover the 28th, 29th and 30th, so the clock change on the 29th
    // falls inside the window.
    context.windowDays = 3;
    http->enqueue(Reply::json(test::providerFixture("Render", "services.json")));
    http->enqueue(Reply::json(test::providerFixture("Render", "bandwidth.json")));
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    // A fatal check, because the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Bearer rnd_secret"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_EQ(request.allowedHosts, RenderDescriptor::descriptor().allowedHosts);
    }
    EXPECT_EQ(requests[0].url(), servicesAddress + "?limit=25");
    EXPECT_EQ(test::addressOf(requests[1]), bandwidthAddress);
    // The window starts at local midnight two days back (GMT then), and ends now; the repeated
    // "resource" items keep the list's order, a service listed twice included.
    EXPECT_EQ(test::queryOf(requests[1]), (std::vector<URLQueryItem>{{"startTime", "2026-03-28T00:00:00Z"},
                                                                     {"endTime", "2026-03-30T11:00:00Z"},
                                                                     {"resource", "srv-a"},
                                                                     {"resource", "srv-b"},
                                                                     {"resource", "srv-a"},
                                                                     {"resource", "srv-d"}}));

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    // 28th: 1.004 + 0.3 (an unlisted service); 29th: 2 + 0.25 (a series without a service label);
    // 30th: 0.5 at 23:30 UTC on the 29th, which is 00:30 local, and "1.5" given as text.
    ASSERT_EQ(summary.daily.size(), 3u);
    // The 28th adds up to 1.304 and is expected as 1.3, so a day is rounded to two decimals. Each
    // entry is keyed by its local midnight, which is why the 30th carries +01:00 and the two days
    // before it do not.
    EXPECT_EQ(summary.daily[0], (DailySpend{dateAt("2026-03-28T00:00:00Z"), 1.3, 0, std::nullopt}));
    EXPECT_EQ(summary.daily[1], (DailySpend{dateAt("2026-03-29T00:00:00Z"), 2.25, 0, std::nullopt}));
    EXPECT_EQ(summary.daily[2], (DailySpend{dateAt("2026-03-30T00:00:00+01:00"), 2, 0, std::nullopt}));
    EXPECT_EQ(summary.todayValue, 2);
    // The rounded days add up to this: 1.3 + 2.25 + 2 = 5.55.
    EXPECT_EQ(summary.windowValue, 5.55);
    // The point of the 20th is outside the window but still counts for its service.
    EXPECT_EQ(summary.topLabel, "web");
    EXPECT_EQ(summary.topLabelTitle, "Top service");
    EXPECT_EQ(summary.windowDays, 3);
    EXPECT_EQ(summary.unit, UsageUnit::requests);
    EXPECT_EQ(summary.source, "Render's bandwidth metrics, in gigabytes");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens);

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::render);
    // The headline figure is the sum of the window, not today's 2.
    EXPECT_EQ(snapshot.used, 5.55);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "render.bandwidth");
    // The count matches the four resource items sent, with the repeated srv-a counted twice.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "4 services", std::nullopt}));
}

// At most 25 services go into the bandwidth request, while the identity text counts the whole
// list: 30 listed gives 25 resource items and "30 services". A single service still reads "1
// services", as the text has no singular form.
TEST_F(RenderFetch, capsTheServicesAskedForButCountsThemAll) {
    struct Row {
        int listed;
        std::size_t asked;
        const char* organization;
    };
    for (const Row& row : {Row{30, 25, "30 services"}, Row{25, 25, "25 services"}, Row{1, 1, "1 services"}}) {
        SCOPED_TRACE(row.listed);
        http = std::make_shared<test::ScriptedHTTP>();
        // The fetch sends through the context's pointer and the test reads from the fixture's, so
        // both must be replaced together; otherwise the replies would be queued on a client the
        // fetch does not use.
        context.http = http;
        http->enqueue(Reply::json(servicesBody(row.listed)));
        http->enqueue(Reply::json("[]"));
        const UsageSnapshot snapshot = fetch();
        const auto query = test::queryOf(http->lastRequest());
        const auto resources =
            std::count_if(query.begin(), query.end(), [](const URLQueryItem& item) { return item.name == "resource"; });
        EXPECT_EQ(static_cast<std::size_t>(resources), row.asked);
        // The last item being srv-25 for a list of 30 shows that the first 25 are kept in list
        // order, and that the resource items close the query.
        EXPECT_EQ(query.back(), (URLQueryItem{"resource", "srv-" + std::to_string(row.asked)}));
        EXPECT_EQ(snapshot.identity->organization, row.organization);
    }
}

// A window of 0 days is treated as one day, so both rounds expect the same request and the same
// summary.
TEST_F(RenderFetch, windowOfOneDayAndEmptySeries) {
    for (const int64_t windowDays : {int64_t{0}, int64_t{1}}) {
        SCOPED_TRACE(windowDays);
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        context.windowDays = windowDays;
        http->enqueue(Reply::json(servicesBody(1)));
        http->enqueue(Reply::json("[]"));
        const UsageSnapshot snapshot = fetch();
        // Local midnight of the 30th is already in summer time, one hour ahead of UTC, hence 23:00
        // on the 29th.
        EXPECT_EQ(test::queryOf(http->lastRequest())[0], (URLQueryItem{"startTime", "2026-03-29T23:00:00Z"}));
        // A day without points is still listed, with a zero, so an empty series gives one entry
        // rather than none.
        EXPECT_EQ(snapshot.spendSummary->daily,
                  (std::vector<DailySpend>{{dateAt("2026-03-30T00:00:00+01:00"), 0, 0, std::nullopt}}));
        EXPECT_EQ(snapshot.spendSummary->windowDays, 1);
        // One service is listed, but without any points it does not become the top label.
        EXPECT_FALSE(snapshot.spendSummary->topLabel.has_value());
        EXPECT_EQ(snapshot.used, 0);
    }
}

// Calls the summing step with a calendar and a time of its own, so neither the fixture's zone nor
// a request is involved. The window of three days ending on the 8th covers the 6th, 7th and 8th.
TEST(RenderSummary, roundsEachDayThenTheWindowAndTiesGoToTheFirstService) {
    const Calendar calendar = test::calendarIn("America/Santiago");
    // Santiago skips the midnight of 7 September 2025; the 7th starts at 01:00.
    const Date now = dateAt("2025-09-08T09:00:00-03:00");
    const std::vector<RenderStrategy::Service> services{{"srv-z", "zeta"}, {"srv-a", "alpha"}};
    const std::string body = R"([
        {"labels":[{"field":"service","value":"srv-z"}],"values":[
            {"timestamp":"2025-09-07T01:10:00-03:00","value":0.004},
            {"timestamp":"2025-09-07T20:00:00-03:00","value":0.004}]},
        {"labels":[{"field":"service","value":"srv-a"}],"values":[
            {"timestamp":"2025-09-06T23:59:00-04:00","value":0.004},
            {"timestamp":"2025-09-08T08:00:00-03:00","value":0.004}]}])";
    const SpendSummary summary =
        RenderStrategy::summarize(HTTPResponse(200, {}, {body.begin(), body.end()}), services, 3, now, calendar);
    ASSERT_EQ(summary.daily.size(), 3u);
    EXPECT_EQ(summary.daily[0].day, dateAt("2025-09-06T00:00:00-04:00"));
    // The day is keyed by its first existing moment; a key fixed at 00:00 would name a time that
    // the 7th does not have.
    EXPECT_EQ(summary.daily[1].day, dateAt("2025-09-07T01:00:00-03:00"));
    // 0.004 twice on the 7th gives 0.01; 0.004 alone on the 6th and the 8th gives 0.
    EXPECT_EQ(summary.daily[0].value, 0);
    EXPECT_EQ(summary.daily[1].value, 0.01);
    EXPECT_EQ(summary.daily[2].value, 0);
    // The order of rounding shows here: the four points add up to 0.016, which would round to
    // 0.02, whereas the rounded days 0, 0.01 and 0 give 0.01.
    EXPECT_EQ(summary.windowValue, 0.01);
    EXPECT_EQ(summary.todayValue, 0);
    // Both services add up to 0.008. The names are picked so that sorting by name or by id would
    // put alpha first and fail the check.
    EXPECT_EQ(summary.topLabel, "zeta") << "equal sums: the service met first leads";
}

TEST_F(RenderFetch, westOfUTCTheEveningBelongsToTheLocalDay) {
    // Replaces the fixture's London zone for this test. It has to be a named local, since a
    // temporary would be destroyed at the end of the statement, before the fetch runs.
    const TimeZone::ScopedOverride west("America/Los_Angeles");
    context.now = dateAt("2026-09-18T02:00:00Z"); // 19:00 on the 17th in Los Angeles
    context.windowDays = 2;
    http->enqueue(Reply::json(servicesBody(1)));
    // Both points fall on an earlier local date than their UTC date: 01:00Z on the 18th is 18:00
    // on the 17th, and 06:00Z on the 17th is 23:00 on the 16th. Grouping by UTC date would put 3
    // on the 18th and 1 on the 17th.
    http->enqueue(Reply::json(R"([{"labels":[],"values":[{"timestamp":"2026-09-18T01:00:00Z","value":3},
        {"timestamp":"2026-09-17T06:00:00Z","value":1}]}])"));
    const SpendSummary summary = *fetch().spendSummary;
    EXPECT_EQ(test::queryOf(http->lastRequest())[0], (URLQueryItem{"startTime", "2026-09-16T07:00:00Z"}));
    EXPECT_EQ(summary.daily, (std::vector<DailySpend>{{dateAt("2026-09-16T00:00:00-07:00"), 1, 0, std::nullopt},
                                                      {dateAt("2026-09-17T00:00:00-07:00"), 3, 0, std::nullopt}}));
    EXPECT_EQ(summary.todayValue, 3);
}

// Runs the shared status cases against each of the two requests in turn. For the bandwidth round a
// good service list goes first, so that the failing reply meets the second request.
TEST_F(RenderFetch, everyStatusButOKFailsEitherRequest) {
    for (const bool onBandwidth : {false, true}) {
        for (const test::StatusCase& row : test::statusCases("Render", now)) {
            SCOPED_TRACE(std::string(row.name) + (onBandwidth ? " on the bandwidth request" : " on the list"));
            http = std::make_shared<test::ScriptedHTTP>();
            context.http = http;
            if (onBandwidth) {
                http->enqueue(Reply::json(servicesBody(2)));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            // The count shows that a failure ends the fetch at once: a failed list is not followed
            // by a bandwidth request, and neither request is repeated.
            EXPECT_EQ(http->requestCount(), onBandwidth ? 2u : 1u);
        }
    }
}

// The two requests fail differently. A service list that yields no usable id, unreadable text
// included, is reported as a key that sees no services, while a bandwidth answer of the wrong
// shape is a parse failure.
TEST_F(RenderFetch, unusableBodies) {
    const ProviderError noServices = ProviderError::notAvailable("Render", "this key can see no services");
    const ProviderError notSeries =
        ProviderError::parseFailed("Render", "the bandwidth response was not a list of time series");
    std::vector<std::pair<std::string, std::string>> lists = {
        {"an object", R"({"services":[]})"},
        {"an empty list", "[]"},
        {"elements of the wrong type", R"([1, "srv-a", null])"},
        {"ids that are not text", R"([{"service":{"id":7}},{"service":{"id":null}}])"},
    };
    for (const auto& [name, body] : test::unreadableBodies()) {
        lists.emplace_back(name, body);
    }
    for (const auto& [name, body] : lists) {
        SCOPED_TRACE(std::string("services: ") + name);
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), noServices);
        EXPECT_EQ(http->requestCount(), 1u) << "no bandwidth request without services";
    }

    // One element that is not an object refuses the whole list, even after a good one. Wrong types
    // inside an object are milder and are covered by the next test.
    std::vector<std::pair<std::string, std::string>> series = {
        {"an object", R"({"values":[]})"},
        {"a list holding a non-object", R"([{"labels":[],"values":[]}, 3])"},
        {"a string", R"("[]")"},
    };
    for (const auto& [name, body] : test::unreadableBodies()) {
        series.emplace_back(name, body);
    }
    for (const auto& [name, body] : series) {
        SCOPED_TRACE(std::string("bandwidth: ") + name);
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        http->enqueue(Reply::json(servicesBody(1)));
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), notSeries);
    }
}

TEST_F(RenderFetch, mistypedFieldsAndHugeNumbers) {
    struct Row {
        const char* name;
        const char* body;
        double today;
        std::optional<std::string> top;
    };
    // Bad fields lose their own contribution and do not end the fetch. In the label case the
    // resource label comes first and holds 5, so the srv-1 in the label after it is not used and
    // there is no top service, yet the value still counts towards today. The last row shows the id
    // standing in as the label, since the listed service has no name.
    const Row rows[] = {
        {"labels and values of the wrong type", R"([{"labels":"srv-1","values":{"a":1}}])", 0, std::nullopt},
        {"a label value that is not text names no service",
         R"([{"labels":[{"field":"resource","value":5},{"field":"service","value":"srv-1"}],
             "values":[{"timestamp":"2026-03-30T10:00:00Z","value":1}]}])",
         1, std::nullopt},
        {"a numeric timestamp is not a time", R"([{"labels":[],"values":[{"timestamp":1774864800,"value":1}]}])", 0,
         std::nullopt},
        {"text beyond a double reads as no number",
         R"([{"labels":[],"values":[{"timestamp":"2026-03-30T10:00:00Z","value":"1e999"}]}])", 0, std::nullopt},
        {"very large but finite values are kept",
         R"([{"labels":[{"field":"resource","value":"srv-1"}],"values":[{"timestamp":"2026-03-30T10:00:00Z","value":1e300}]}])",
         1e300, "srv-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        http->enqueue(Reply::json(servicesBody(1)));
        http->enqueue(Reply::json(row.body));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.spendSummary->todayValue, row.today);
        EXPECT_EQ(snapshot.spendSummary->topLabel, row.top);
    }

    // Sums that overflow are refused rather than shown or stored as infinite.
    http->enqueue(Reply::json(servicesBody(1)));
    // Each value fits a double, whose largest is about 1.797e308, but both fall on the 30th and
    // together make 3.4e308, which is infinite. The 1e300 in the rows above stays below that limit
    // and is kept.
    http->enqueue(Reply::json(R"([{"labels":[],"values":[{"timestamp":"2026-03-30T10:00:00Z","value":1.7e308},
        {"timestamp":"2026-03-30T11:00:00Z","value":1.7e308}]}])"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Render", "the figures were too large to read"));
}

// An absent key and one of blanks are refused alike, before anything is sent.
TEST_F(RenderFetch, keyChecksAndTransportErrors) {
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>(" \n\t")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("Render", "Paste a Render API key."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "rnd_secret";
    http->enqueue(Reply::json(servicesBody(1)));
    http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    // The time-out of the bandwidth request reaches the caller as the HTTP layer's own error, not
    // turned into a ProviderError.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
