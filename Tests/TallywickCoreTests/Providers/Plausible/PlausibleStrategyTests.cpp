// Plausible: the one query, positional metrics per day, and bounce and duration as window ratios.
#include "Foundation/TimeZone.hpp"
#include "Providers/Plausible/PlausibleDescriptor.hpp"
#include "Providers/Plausible/PlausibleStrategy.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;
using Kind = SpendMetric::Kind;
using Figures = std::map<std::string, double>;

const std::string provider = "Plausible";

// The metrics expected for one day. `bounces` and `duration` are totals for the day, not the rate
// and the average that the API sends, because only totals can be added up over several days.
Figures figures(double pageviews, double visits, double bounces, double duration) {
    return {{"bounces", bounces}, {"duration_total", duration}, {"pageviews", pageviews}, {"visits", visits}};
}

// `http` and `now` have to stay declared above `context`, whose initialiser uses both.
class PlausibleFetch : public ::testing::Test {
protected:
    // The days expected below are UTC midnights, so the zone is fixed for as long as the fixture
    // lives and the machine's own zone has no influence.
    const TimeZone::ScopedOverride zone{"UTC"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-09-28T10:00:00Z");
    // The key and the site both come with blanks around them, and the site has capitals and a
    // path, so each fetch also runs through the trimming.
    FetchContext context =
        test::providerContext(PlausibleDescriptor::descriptor(), http, now, "\tstats-key \n", " Example.com/Blog\n");

    UsageSnapshot fetch() const { return PlausibleStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // Queues one reply and runs one fetch. The summary is returned by value because the snapshot
    // it belongs to is gone after the statement. The body must lead to a successful fetch, or the
    // provider's error escapes to the caller.
    SpendSummary summaryOf(std::string_view body) {
        http->enqueue(Reply::json(body));
        return *fetch().spendSummary;
    }
};

TEST_F(PlausibleFetch, postsOneQueryForTheWindowAndReadsItsRowsByPosition) {
    http->enqueue(Reply::json(test::providerFixture("Plausible", "query.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.url(), "https://plausible.io/api/v2/query");
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Authorization", "Bearer stats-key"},
                                                                           {"Accept", "application/json"},
                                                                           {"Content-Type", "application/json"}}));
    EXPECT_EQ(request.request.timeout, 30);
    EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"plausible.io"});
    // The site goes as typed, only trimmed.
    EXPECT_EQ(nlohmann::json::parse(request.bodyText()), nlohmann::json::parse(R"({
        "site_id": "Example.com/Blog",
        "metrics": ["visitors", "pageviews", "visits", "bounce_rate", "visit_duration"],
        "date_range": ["2026-08-30", "2026-09-28"],
        "dimensions": ["time:day"]})"));
    // The site was typed with a line break at its end, which must not reach the body.
    EXPECT_EQ(request.bodyText().find('\n'), std::string::npos);

    EXPECT_EQ(snapshot.providerID, ProviderID::plausible);
    EXPECT_EQ(snapshot.sourceLabel, "plausible.query");
    EXPECT_EQ(snapshot.unit, UsageUnit::visitors);
    EXPECT_EQ(snapshot.used, 12);
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.todayValue, 12);
    // The row of 29 August lies before the window and counts nowhere.
    EXPECT_EQ(summary.windowValue, 35);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.source, "Plausible's Stats API, daily unique visitors");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-08-30T00:00:00Z"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-09-28T00:00:00Z"));
    // 10 visits at 25 % bounce add 3 bounces (2.5 rounded away from zero); a row of four metrics is
    // skipped; null counts as 0; numeric texts count.
    EXPECT_EQ(summary.daily[29].metrics, figures(30, 10, 3, 610));
    EXPECT_EQ(summary.daily[28].metrics, figures(50, 30, 3, 1215));
    EXPECT_EQ(summary.daily[27].metrics, figures(4, 0, 0, 0));
    EXPECT_EQ(summary.daily[26].value, 0);
    EXPECT_EQ(summary.daily[26].metrics, figures(0, 0, 0, 0));
    // Sums over the days: 30 + 50 + 4 = 84 page views, 10 + 30 = 40 visits, 3 + 3 = 6 bounces and
    // 610 + 1215 = 1825 of duration. The two ratios are divided from these sums, and each names
    // the daily keys of its numerator and denominator, in that order.
    EXPECT_EQ(summary.metrics, (std::vector<SpendMetric>{
                                   {"pageviews", "Page views", 84, Kind::count, std::nullopt},
                                   {"visits", "Visits", 40, Kind::count, std::nullopt},
                                   {"bounce_rate", "Bounce rate", 6.0 / 40, Kind::percent,
                                    std::vector<std::string>{"bounces", "visits"}},
                                   {"visit_duration", "Visit duration", 1825.0 / 40, Kind::duration,
                                    std::vector<std::string>{"duration_total", "visits"}},
                               }));
}

// A busy day has to weigh more than a quiet one. Here 50 % of 10 visits is 5 bounces and 10 % of
// 30 is 3, so the rate is 8 / 40 = 0.2; the plain mean of the two rates would be 0.3.
TEST_F(PlausibleFetch, bounceRateIsTheWindowsBouncesOverItsVisits) {
    const SpendSummary summary = summaryOf(R"({"results":[
        {"dimensions":["2026-09-27"],"metrics":[1,1,10,50,0]},
        {"dimensions":["2026-09-28"],"metrics":[1,1,30,10,0]}]})");
    EXPECT_EQ(summary.metrics->at(2).value, 0.2);
    // Halves round away from zero also below zero.
    const SpendSummary negative = summaryOf(R"({"results":[{"dimensions":["2026-09-28"],"metrics":[0,0,-10,25,0]}]})");
    // 25 % of -10 visits is -2.5, which becomes -3 and not -2.
    EXPECT_EQ(negative.daily.back().metrics->at("bounces"), -3);
}

// 12 days of August and 28 of September make the 40 asked for. The empty object is enough as a
// reply, since the days come from the window and not from the rows.
TEST_F(PlausibleFetch, aLongerWindowWidensTheRange) {
    context.windowDays = 40;
    const SpendSummary summary = summaryOf("{}");
    EXPECT_EQ(nlohmann::json::parse(http->lastRequest().bodyText())["date_range"],
              nlohmann::json::parse(R"(["2026-08-20","2026-09-28"])"));
    EXPECT_EQ(summary.daily.size(), 40u);
    EXPECT_EQ(summary.windowDays, 40);
}

TEST_F(PlausibleFetch, resultsOfTheWrongShapeAreZerosNotErrors) {
    // In the fourth body a sound row stands next to the number 7, and still nothing is counted:
    // one entry that is no object discards the whole list. In the last, the row's date can't be
    // read.
    for (const char* body : {"{}", R"({"results":[]})", R"({"results":{}})",
                             R"({"results":[{"dimensions":["2026-09-28"],"metrics":[5,5,5,5,5]},7]})",
                             R"({"results":[{"dimensions":["Sept 28"],"metrics":[5,5,5,5,5]}]})"}) {
        SCOPED_TRACE(body);
        const SpendSummary summary = summaryOf(body);
        EXPECT_EQ(summary.todayValue, 0);
        EXPECT_EQ(summary.windowValue, 0);
        ASSERT_EQ(summary.daily.size(), 30u);
        EXPECT_EQ(summary.daily.back().metrics, figures(0, 0, 0, 0));
        // This covers the two ratios as well: with no visits they must be 0, where a plain
        // division of 0 by 0 would give NaN.
        for (const SpendMetric& metric : *summary.metrics) {
            EXPECT_EQ(metric.value, 0) << metric.id;
        }
    }
}

TEST_F(PlausibleFetch, blankCredentialsSendNothingAndTheKeyHintWins) {
    const std::string keyHint = "Paste a Plausible Stats API key.";
    const std::string siteHint = "Paste the site's domain as Plausible names it, like example.com.";
    struct Case {
        std::optional<std::string> key;
        std::optional<std::string> site;
        std::string hint;
    };
    // If both values are blank, the hint is about the key, so the key has to be checked before the
    // site.
    const Case cases[] = {
        {" \n", " \n", keyHint},
        {std::nullopt, "example.com", keyHint},
        {"k", std::nullopt, siteHint},
        {"k", "\t\n ", siteHint},
    };
    for (const Case& c : cases) {
        context.secret = c.key;
        context.secondarySecret = c.site;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, c.hint));
    }
    // Checked after the loop, so it holds for all the cases together.
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(PlausibleFetch, unsuccessfulStatusesAndUnreadableBodies) {
    // The same `http` serves every round without a reset. That works because each fetch uses up
    // exactly the one reply queued for it.
    for (const test::StatusCase& c : test::statusCases(provider, now)) {
        SCOPED_TRACE(c.name);
        http->enqueue(c.reply);
        EXPECT_EQ(failure(), c.expected);
    }
    auto bodies = test::unreadableBodies();
    // The object inside the array would be readable on its own, but the top level decides.
    bodies.emplace_back("an array", R"([{"results":[]}])");
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
    http->enqueue(Reply::error(HTTPAPIError::transport("reset")));
    // A transport failure passes through as it is and is not reported as an error of the provider.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

TEST_F(PlausibleFetch, figuresTooLargeToAddUpAreRefused) {
    // Each row is finite, but both belong to the same day, and 1e308 + 1e308 is beyond a double.
    http->enqueue(Reply::json(R"({"results":[{"dimensions":["2026-09-28"],"metrics":[1e308,0,0,0,0]},
                                             {"dimensions":["2026-09-28"],"metrics":[1e308,0,0,0,0]}]})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead)));
    // Here a single row is enough: the day's total duration is visits times average, and 1e300 ×
    // 1e300 overflows before anything is added up.
    http->enqueue(Reply::json(R"({"results":[{"dimensions":["2026-09-28"],"metrics":[1,1,1e300,0,1e300]}]})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead)));
}

} // namespace
} // namespace tw
