// Umami: the website id in the path, the two requests in order, and the 30-day summary.
#include "Foundation/TimeZone.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Umami/UmamiDescriptor.hpp"
#include "Providers/Umami/UmamiStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;
using Kind = SpendMetric::Kind;

// Runs UmamiStrategy through the fixture class UmamiFetch, which holds a scripted client, a fixed
// time and zone, and a context joining them. A fetch asks for the daily series first and the range
// statistics second, and answer() queues replies in that order. The series supplies the daily
// values and the page views, while the statistics supply bounce rate and average visit. Tests that
// need a new client replace both http and context.http, since the context keeps its own pointer.
const std::string provider = "Umami";
const char* const website = "4f8e2c1a-7b3d-4e5f-9a6b-1c2d3e4f5a6b";
// The common start of both request URLs, which differ only in what follows the id.
const std::string websiteAddress = std::string("https://api.umami.is/v1/websites/") + website;

// GoogleTest builds a new object for each test, so changes to context or http in one test do not
// reach the next. Members are initialised in the order written: the zone is in force before the
// rest, and http and now exist before context takes them.
class UmamiFetch : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"Europe/Berlin"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    // Noon in Berlin on 28 September. The 789 milliseconds are there to show up at the end of the
    // requested range.
    Date now = dateAt("2026-09-28T10:00:00.789Z");
    // Both the key and the website id carry stray blanks, which must be gone from the header and
    // the path.
    FetchContext context =
        test::providerContext(UmamiDescriptor::descriptor(), http, now, " api_umamikey\n", std::string("\t") + website);

    UsageSnapshot fetch() const { return UmamiStrategy().fetch(context); }
    // For tests that expect a ProviderError; the snapshot is thrown away.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // The order of the two replies matters: swapped, the statistics would be read as the series.
    void answer(std::string_view series, std::string_view stats) {
        http->enqueue(Reply::json(series)).enqueue(Reply::json(stats));
    }
};

TEST_F(UmamiFetch, readsTheDailySeriesThenTheRangeStatistics) {
    answer(test::providerFixture("Umami", "pageviews.json"), test::providerFixture("Umami", "stats.json"));
    const UsageSnapshot snapshot = fetch();

    const std::vector<test::RecordedRequest> requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    // The zone's name and the whole-millisecond range; the statistics carry the range only.
    EXPECT_EQ(requests[0].url(),
              websiteAddress +
                  "/pageviews?startAt=1788040800000&endAt=1790589600789&unit=day&timezone=Europe%2FBerlin");
    EXPECT_EQ(requests[1].url(), websiteAddress + "/stats?startAt=1788040800000&endAt=1790589600789");
    for (const test::RecordedRequest& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"x-umami-api-key", "api_umamikey"},
                                                                               {"Accept", "application/json"}}));
        EXPECT_FALSE(request.request.body.has_value());
        EXPECT_EQ(request.request.timeout, 30);
        EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"api.umami.is"});
    }

    EXPECT_EQ(snapshot.providerID, ProviderID::umami);
    EXPECT_EQ(snapshot.sourceLabel, "umami.cloud");
    EXPECT_EQ(snapshot.unit, UsageUnit::visitors);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.used, 7.5);
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.todayValue, 7.5);
    // The last three days add up to it: 10 + 16 + 7.5 = 33.5, so the other 27 days contribute
    // nothing. Today's value is the 7.5 of the last day alone.
    EXPECT_EQ(summary.windowValue, 33.5);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.source, "Umami Cloud's API, daily sessions as visitors");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    // Stops here on a wrong size, because entries 27 to 29 are read below.
    ASSERT_EQ(summary.daily.size(), 30u);
    // Days begin at midnight in Berlin, hence the +02:00. 30 and 31 August plus 28 days of
    // September make 30, with today included.
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-08-30T00:00:00+02:00"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-09-28T00:00:00+02:00"));
    // Points with a time of day count toward their date and add up; a point without "y" adds 0.
    const std::vector<std::pair<double, double>> lastThree = {{10, 40}, {16, 60}, {7.5, 21}};
    for (std::size_t i = 0; i < 3; ++i) {
        const DailySpend& day = summary.daily[27 + i];
        EXPECT_EQ(day.value, lastThree[i].first);
        EXPECT_EQ(day.metrics, (std::map<std::string, double>{{"pageviews", lastThree[i].second}}));
    }
    // A day without traffic still has its page view entry, set to 0, and not an empty map.
    EXPECT_EQ(summary.daily[0].metrics, (std::map<std::string, double>{{"pageviews", 0}}));
    // Page views are the sum of the daily ones, 40 + 60 + 21 = 121. The bounce rate is a fraction,
    // so 0.25 means 25 percent.
    EXPECT_EQ(summary.metrics, (std::vector<SpendMetric>{
                                   {"pageviews", "Page views", 121, Kind::count, std::nullopt},
                                   {"bounce_rate", "Bounce rate", 0.25, Kind::percent, std::nullopt},
                                   {"avg_duration", "Avg. visit", 75, Kind::duration, std::nullopt},
                               }));
}

TEST_F(UmamiFetch, theRangeIsAlwaysThirtyDaysWhateverTheWindow) {
    // A wider window in the context must have no effect on the days asked for or returned.
    context.windowDays = 90;
    answer("{}", "{}");
    EXPECT_EQ(fetch().spendSummary->daily.size(), 30u);
    // The range ends at now and starts at midnight in Berlin 29 days before today. The difference
    // of 2548800789 milliseconds is 29.5 days and 789 milliseconds, which leads back from 10:00
    // UTC on 28 September to 22:00 UTC on 29 August, the start of 30 August in Berlin.
    EXPECT_EQ(UmamiStrategy::range(now), (UmamiStrategy::Range{1788040800000, 1790589600789}));
}

TEST_F(UmamiFetch, statisticsAsNumbersOrValueObjectsAgree) {
    struct Case {
        const char* name;
        const char* stats;
        std::vector<SpendMetric> rangeMetrics;
    };
    // Bounce rate is bounces over visits, 30 / 120 = 0.25, and the average is total time over
    // visits, 6000 / 120 = 50. 130 bounces on 100 visits would give 1.3 and are capped at 1. A
    // missing total time counts as 0. Without a usable number of visits above 0 there is nothing
    // to divide by, and both metrics are left out.
    const Case cases[] = {
        {"plain numbers",
         R"({"visits":120,"bounces":30,"totaltime":6000})",
         {{"bounce_rate", "Bounce rate", 0.25, Kind::percent, std::nullopt},
          {"avg_duration", "Avg. visit", 50, Kind::duration, std::nullopt}}},
        {"value objects and numeric texts",
         R"({"visits":{"value":"120"},"bounces":{"value":30},"totaltime":"6000"})",
         {{"bounce_rate", "Bounce rate", 0.25, Kind::percent, std::nullopt},
          {"avg_duration", "Avg. visit", 50, Kind::duration, std::nullopt}}},
        {"more bounces than visits",
         R"({"visits":100,"bounces":130})",
         {{"bounce_rate", "Bounce rate", 1.0, Kind::percent, std::nullopt},
          {"avg_duration", "Avg. visit", 0, Kind::duration, std::nullopt}}},
        {"no visits", R"({"visits":0,"bounces":5,"totaltime":60})", {}},
        {"visits of the wrong type", R"({"visits":true,"bounces":5})", {}},
        {"visits as text that is no number", R"({"visits":"many"})", {}},
        {"no statistics", "{}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http = std::make_shared<test::ScriptedHTTP>();
        // Must follow the line above: otherwise answer() would fill the new queue while the fetch
        // still used the old client.
        context.http = http;
        answer(R"({"pageviews":[{"x":"2026-09-28","y":3}]})", c.stats);
        // Page views come from the series and stand first, so they remain even when the statistics
        // give nothing.
        std::vector<SpendMetric> expected{{"pageviews", "Page views", 3, Kind::count, std::nullopt}};
        expected.insert(expected.end(), c.rangeMetrics.begin(), c.rangeMetrics.end());
        EXPECT_EQ(fetch().spendSummary->metrics, expected);
    }
}

TEST_F(UmamiFetch, seriesOfTheWrongShapeCountAsNoTraffic) {
    for (const char* series :
         {"{}", R"({"sessions":{},"pageviews":"x"})", R"({"sessions":[1,{"x":"2026-09-28","y":5}]})"}) {
        SCOPED_TRACE(series);
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        answer(series, "{}");
        const SpendSummary summary = *fetch().spendSummary;
        // In the third series today's point of 5 is well formed, but the bare 1 beside it makes
        // the whole list count for nothing.
        EXPECT_EQ(summary.windowValue, 0);
        EXPECT_EQ(summary.daily.size(), 30u);
    }
}

TEST_F(UmamiFetch, websiteIdsThatCouldLeaveTheirSegmentSendNothing) {
    const std::string keyHint = "Paste an Umami Cloud API key.";
    const std::string siteHint = "Paste the website ID from Umami's website settings.";
    struct Case {
        std::optional<std::string> key;
        std::optional<std::string> website;
        std::string hint;
    };
    // The key is checked before the website id, as the second row shows, where both are unusable.
    // Separators, blanks, dots and percent signs are refused and not encoded, so "abc%2F" cannot
    // pass as text that is already escaped.
    const Case cases[] = {
        {std::nullopt, website, keyHint}, {" \n", std::nullopt, keyHint},
        {"k", std::nullopt, siteHint},    {"k", "  ", siteHint},
        {"k", "abc/def", siteHint},       {"k", "abc def", siteHint},
        {"k", "abc?x=1", siteHint},       {"k", "..", siteHint},
        {"k", "abc%2F", siteHint},        {"k", "abc#", siteHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.website.value_or("<none>"));
        context.secret = c.key;
        context.secondarySecret = c.website;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, c.hint));
    }
    // The same client served every case above, so 0 means that none of them sent a request.
    EXPECT_EQ(http->requestCount(), 0u);

    // Letters of any script pass, and travel encoded inside their segment.
    context.secret = "k";
    // Each "é" is two UTF-8 bytes, C3 and A9, escaped one by one in the path. The hyphen and the
    // digits go through unchanged.
    context.secondarySecret = "\u00e9t\u00e9-2026";
    answer("{}", "{}");
    (void)fetch();
    EXPECT_TRUE(
        http->requests()[0].url().starts_with("https://api.umami.is/v1/websites/%C3%A9t%C3%A9-2026/pageviews?"));
}

TEST_F(UmamiFetch, aFailedSeriesRequestSendsNoStatisticsRequest) {
    for (const test::StatusCase& c : test::statusCases(provider, now)) {
        SCOPED_TRACE(c.name);
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        http->enqueue(c.reply);
        EXPECT_EQ(failure(), c.expected);
        // The error must end the fetch at once; a second request would raise the count to 2.
        EXPECT_EQ(http->requestCount(), 1u);
    }
}

TEST_F(UmamiFetch, theStatisticsRequestMapsItsStatusTheSameWay) {
    for (const test::StatusCase& c : test::statusCases(provider, now)) {
        SCOPED_TRACE(c.name);
        // The queue is kept from one pass to the next, so each fetch has to use up both replies.
        // The empty object is a valid series and lets the fetch reach the statistics.
        http->enqueue(Reply::json("{}")).enqueue(c.reply);
        EXPECT_EQ(failure(), c.expected);
    }
    // A timeout is passed on as the HTTPAPIError it is, not turned into a ProviderError, so
    // failure() is not used here.
    http->enqueue(Reply::json("{}")).enqueue(Reply::error(HTTPAPIError::timedOut()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

TEST_F(UmamiFetch, eitherBodyThatIsNoObjectFailsToParse) {
    auto bodies = test::unreadableBodies();
    // An array is valid JSON, so it would get past a check that only asks whether the body parses.
    bodies.emplace_back("an array", "[]");
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(body, "{}");
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
        // The client is not renewed after the first answer. This counts on the fetch taking both
        // replies even when the series is unreadable; a reply left behind would move this pair
        // along by one, and the bad body would not be read.
        answer("{}", body);
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
}

TEST_F(UmamiFetch, figuresTooLargeToAddUpAreRefused) {
    // Each value fits a double, but their sum of 2e308 is beyond its largest value of about
    // 1.8e308 and would become infinite.
    answer(R"({"sessions":[{"x":"2026-09-27","y":1e308},{"x":"2026-09-28","y":1e308}]})", "{}");
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead)));
    // Here the division overflows: 1e308 / 1e-308 is far out of range. The visits are tiny but
    // above 0, so the rule for no visits does not apply.
    answer("{}", R"({"visits":1e-308,"totaltime":1e308})");
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead)));
}

} // namespace
} // namespace tw
