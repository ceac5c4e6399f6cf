// Microsoft Clarity: the one live-insights request, the normalised metric groups and the one-day
// series they give.
#include "Foundation/TimeZone.hpp"
#include "Providers/Clarity/ClarityDescriptor.hpp"
#include "Providers/Clarity/ClarityStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// A traffic group with the given information object, and nothing else.
// Every status but 200 fails; a 404 like any other status that is not a refusal of the key.
std::vector<test::StatusCase> statusCases(Date now) {
    // Starts from the rows shared between providers and adds the 404, which keeps its status and
    // text in a plain API error.
    std::vector<test::StatusCase> cases = test::statusCases("Microsoft Clarity", now);
    cases.push_back(
        {"404", Reply::status(404, "Not Found"), ProviderError::apiError("Microsoft Clarity", 404, "Not Found")});
    return cases;
}

// The text is pasted between the brackets of the list, so a caller can pass two objects with a
// comma between them to get a list of two.
std::string trafficOnly(const std::string& information) {
    return R"([{"metricName":"Traffic","information":[)" + information + "]}]";
}

// Lets the parser be called directly, without a queued reply.
HTTPResponse answer(const std::string& body) {
    return HTTPResponse(200, {}, {body.begin(), body.end()});
}

// Gives null for a metric that was left out, so a test can tell that from one whose value is 0.
// The summary must have metrics, since the optional is read unchecked. The pointer leads into the
// summary and is good only while that lives, so callers keep the summary in a local variable.
const SpendMetric* metric(const SpendSummary& summary, const std::string& id) {
    for (const SpendMetric& m : *summary.metrics) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

// Los Angeles in the evening, when UTC is already on the next day.
class ClarityFetch : public ::testing::Test {
protected:
    // Declared first, so it is set before the members below are built and goes after them.
    const TimeZone::ScopedOverride zone{"America/Los_Angeles"};
    // Shared with the context below: tests queue replies and count requests here, while the
    // strategy sends through the context.
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    // This is 03:00 on 29 September in UTC.
    Date now = dateAt("2026-09-28T20:00:00-07:00");
    // Local midnight of the 28th, the day the figures must be filed under. A day taken from UTC
    // would be the 29th.
    Date today = dateAt("2026-09-28T00:00:00-07:00");
    // Must stay below http and now, since members are initialised in the order of declaration and
    // this one uses both. The spacing around the token has to be trimmed.
    FetchContext context = test::providerContext(ClarityDescriptor::descriptor(), http, now, " clr_token\n");

    // Reads the context as it is at the time of the call, so a test can change the window or the
    // secret first.
    UsageSnapshot fetch() const { return ClarityStrategy().fetch(context); }
    // For fetches that must end in a ProviderError. A transport error is of another type, so the
    // last test catches it itself.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // Goes straight from a body to its summary, without a request or a token.
    SpendSummary summaryOf(const std::string& body) const { return ClarityStrategy::summarize(answer(body), now); }
};

TEST_F(ClarityFetch, oneRequestForTheLastDayWhateverTheWindow) {
    // A window of 90 days must change nothing: the request still asks for one day and the summary
    // reports a window of 1.
    context.windowDays = 90;
    http->enqueue(Reply::json(test::providerFixture("Clarity", "live-insights.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(request.url(), "https://www.clarity.ms/export-data/api/v1/project-live-insights?numOfDays=1");
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                           {"Authorization", "Bearer clr_token"}}));
    EXPECT_FALSE(request.request.body.has_value());
    EXPECT_EQ(request.request.timeout, 30);
    EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"www.clarity.ms"});

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    // Page views are sessions times pages per session, 22.5 rounded away from zero.
    const std::map<std::string, double> figures{{"sessions", 10},   {"botsessions", 2}, {"pageviews", 23},
                                                {"deadclicks", 4},  {"rageclicks", 2},  {"quickbacks", 1},
                                                {"scripterrors", 6}};
    // One day in the series, whose value is the 8 distinct users. Scroll depth and active time are
    // not among its figures and appear as metrics of the whole summary alone.
    EXPECT_EQ(summary.daily, (std::vector<DailySpend>{{today, 8, 0, figures}}));
    using Kind = SpendMetric::Kind;
    // The comparison covers the order as well. Pages per session is worked out again from the
    // rounded views, 23 / 10 = 2.3, and names the two daily figures it is the ratio of. Scroll
    // depth is held as a fraction, so 0.625 stands for 62.5 percent.
    const std::vector<SpendMetric> metrics{
        {"sessions", "Sessions", 10, Kind::count, std::nullopt},
        {"pagespersession", "Pages per session", 2.3, Kind::count, std::vector<std::string>{"pageviews", "sessions"}},
        {"deadclicks", "Dead clicks", 4, Kind::count, std::nullopt},
        {"rageclicks", "Rage clicks", 2, Kind::count, std::nullopt},
        {"quickbacks", "Quick backs", 1, Kind::count, std::nullopt},
        {"scripterrors", "Script errors", 6, Kind::count, std::nullopt},
        {"botsessions", "Bot sessions", 2, Kind::count, std::nullopt},
        {"scrolldepth", "Scroll depth", 0.625, Kind::percent, std::nullopt},
        {"activetime", "Active time", 340, Kind::duration, std::nullopt},
    };
    EXPECT_EQ(summary.metrics, metrics);
    // With a single day, today's value and the window's value are the same 8 users.
    EXPECT_EQ(summary.todayValue, 8);
    EXPECT_EQ(summary.windowValue, 8);
    EXPECT_EQ(summary.windowDays, 1);
    EXPECT_EQ(summary.unit, UsageUnit::visitors);
    EXPECT_EQ(summary.source, "Clarity's Data Export API, distinct users in the last 24 hours");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_FALSE(summary.topLabel.has_value());
    EXPECT_EQ(summary.topLabelTitle, "");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens);
    EXPECT_FALSE(summary.recent || summary.pulse);

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::clarity);
    EXPECT_EQ(snapshot.used, 8);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
    EXPECT_EQ(snapshot.unit, UsageUnit::visitors);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "clarity.live-insights");
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_FALSE(snapshot.activity || snapshot.domains || snapshot.projects);
    EXPECT_FALSE(snapshot.quotaNeedsApproval);
}

TEST_F(ClarityFetch, namesAreReadWhateverTheirSpacingAndCase) {
    struct Row {
        const char* name;
        std::string body;
        double users;
        double sessions;
        double deadClicks;
    };
    // Names are compared without spaces and in lower case, so "T raffic" is Traffic. A count that
    // is missing or unreadable becomes 0. The older spelling is used only when the right key is
    // absent: "n/a" or null under the right key gives 0 and not the 6 beside it. One element that
    // is not an object makes a group's information unusable, so the dead clicks stay 0 in the last
    // row.
    const Row rows[] = {
        {"camel case", trafficOnly(R"({"distinctUserCount":5,"totalSessionCount":7})"), 5, 7, 0},
        {"spaces and capitals",
         R"([{"metricName":"T raffic","information":[{"Distinct User Count":"5","TOTAL SESSION COUNT":"7"}]},
             {"metricName":"Dead Click Count","information":[{"Sub Total":3}]}])",
         5, 7, 3},
        {"the older spelling when the right one is missing", trafficOnly(R"({"distantUserCount":6})"), 6, 0, 0},
        {"the right spelling wins even when unreadable",
         trafficOnly(R"({"distinctUserCount":"n/a","distantUserCount":6})"), 0, 0, 0},
        {"present as null still counts as present", trafficOnly(R"({"distinctUserCount":null,"distantUserCount":6})"),
         0, 0, 0},
        {"a later group of the same name replaces the earlier",
         R"([{"metricName":"Traffic","information":[{"distinctUserCount":5}]},
             {"metricName":"traffic","information":[{"distinctUserCount":9}]}])",
         9, 0, 0},
        {"only the first information object is read",
         trafficOnly(R"({"distinctUserCount":4},{"distinctUserCount":40})"), 4, 0, 0},
        {"groups without a name or usable information are skipped; a boolean reads as 1",
         R"([{"metricName":7,"information":[{"subTotal":1}]},
             {"metricName":"DeadClickCount","information":{"subTotal":1}},
             {"metricName":"DeadClickCount","information":[{"subTotal":2}, 3]},
             {"metricName":"Traffic","information":[{"distinctUserCount":true}]}])",
         1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = summaryOf(row.body);
        EXPECT_EQ(summary.todayValue, row.users);
        // at() throws for a missing key, so these lines also require that the day stores a figure
        // of 0 and does not leave it out.
        EXPECT_EQ(summary.daily.at(0).metrics->at("sessions"), row.sessions);
        EXPECT_EQ(summary.daily.at(0).metrics->at("deadclicks"), row.deadClicks);
    }
}

// The first check is the telling one. A space sorts before "U", so a JSON object that keeps its
// keys sorted would meet "distinct user count" first and give 9, where the order as written gives
// 5. Parsing must therefore see the keys in their written order.
TEST_F(ClarityFetch, keysThatNormaliseAlikeAreDecidedByTheirOrderInTheAnswer) {
    // The first one written wins, on every fetch of the same answer, whichever sorts first.
    EXPECT_EQ(summaryOf(trafficOnly(R"({"distinctUserCount":5,"distinct user count":9})")).todayValue, 5);
    EXPECT_EQ(summaryOf(trafficOnly(R"({"distinct user count":9,"distinctUserCount":5})")).todayValue, 9);
    EXPECT_EQ(summaryOf(trafficOnly(R"({"DISTINCTUSERCOUNT":2,"distinctusercount":3})")).todayValue, 2);

    // Each group is stored under its normalised name, with the first information object and its
    // keys normalised too. Two spellings collapse into one key, which keeps the 1 that was written
    // first.
    const ClarityStrategy::Groups groups = ClarityStrategy::groups(
        answer(R"([{"metricName":"Scroll Depth","information":[{"average ScrollDepth":1,"AverageScrollDepth":2}]}])"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.at("scrolldepth"), (nlohmann::json{{"averagescrolldepth", 1}}));
}

TEST_F(ClarityFetch, pageViewsAndTheOptionalMetrics) {
    struct Row {
        const char* name;
        std::string body;
        // Sessions times pages per session, rounded to a whole number.
        double pageViews;
        double pagesPerSession;
        // Absent when the metric must be left out, which differs from a value of 0. The same holds
        // for the active time.
        std::optional<double> scrollDepth;
        std::optional<double> activeTime;
    };
    // 10 sessions at 2.25 pages give 22.5, so 23 views, and 23 / 10 gives 2.3 and not the 2.25
    // that was read. With no sessions the ratio is 0, which avoids dividing by zero. For 4
    // sessions at 1.5 the product is 6 and the ratio stays 1.5. An empty Traffic object is enough
    // for a summary, with its counts at 0.
    const Row rows[] = {
        {"halves round away from zero", trafficOnly(R"({"totalSessionCount":10,"pagesPerSessionPercentage":2.25})"), 23,
         2.3, std::nullopt, std::nullopt},
        {"no sessions", trafficOnly(R"({"totalSessionCount":0,"pagesPerSessionPercentage":3})"), 0, 0, std::nullopt,
         std::nullopt},
        {"scroll depth is a fraction of the percent read",
         R"([{"metricName":"Traffic","information":[{"totalSessionCount":4,"pagesPerSessionPercentage":"1.5"}]},
             {"metricName":"ScrollDepth","information":[{"averageScrollDepth":"62.5"}]}])",
         6, 1.5, 0.625, std::nullopt},
        {"unreadable optional figures are left out",
         R"([{"metricName":"Traffic","information":[{"totalSessionCount":1}]},
             {"metricName":"ScrollDepth","information":[{"averageScrollDepth":"deep"}]},
             {"metricName":"EngagementTime","information":[{"totalTime":50}]}])",
         0, 0, std::nullopt, std::nullopt},
        {"active time in seconds, zero included",
         R"([{"metricName":"Traffic","information":[{}]},
             {"metricName":"Engagement Time","information":[{"active Time":0}]}])",
         0, 0, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = summaryOf(row.body);
        EXPECT_EQ(summary.daily.at(0).metrics->at("pageviews"), row.pageViews);
        // This metric is present even when its value is 0. The assertion stops the test before the
        // next line would read through a null pointer.
        ASSERT_NE(metric(summary, "pagespersession"), nullptr);
        EXPECT_DOUBLE_EQ(metric(summary, "pagespersession")->value, row.pagesPerSession);
        const SpendMetric* depth = metric(summary, "scrolldepth");
        // Turns the pointer into an optional, so that a metric left out and one at 0 compare as
        // different.
        EXPECT_EQ(depth ? std::optional<double>(depth->value) : std::nullopt, row.scrollDepth);
        const SpendMetric* active = metric(summary, "activetime");
        EXPECT_EQ(active ? std::optional<double>(active->value) : std::nullopt, row.activeTime);
    }
}

TEST_F(ClarityFetch, everyStatusButOKFails) {
    for (const test::StatusCase& row : statusCases(now)) {
        SCOPED_TRACE(row.name);
        // The rows share one queue. Each adds one reply and makes one fetch, so nothing is left
        // over for the next row.
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }
}

TEST_F(ClarityFetch, unusableBodies) {
    // For an answer that cannot be read as a list of objects.
    const ProviderError notAList =
        ProviderError::parseFailed("Microsoft Clarity", "the response was not a list of metrics");
    // For a list that was read but holds no usable Traffic group. An empty information list counts
    // the same as a missing one.
    const ProviderError noTraffic =
        ProviderError::parseFailed("Microsoft Clarity", "the response had no Traffic metric");
    // The second row has a readable Traffic group, yet the stray "x" beside it spoils the whole
    // answer. The third is a JSON string whose text looks like a list, and it is not parsed a
    // second time.
    std::vector<std::pair<std::string, ProviderError>> rows = {
        {R"({"metricName":"Traffic","information":[{"distinctUserCount":1}]})", notAList},
        {R"([{"metricName":"Traffic","information":[{"distinctUserCount":1}]}, "x"])", notAList},
        {R"("[]")", notAList},
        {"[]", noTraffic},
        {R"([{"metricName":"DeadClickCount","information":[{"subTotal":1}]}])", noTraffic},
        {R"([{"metricName":"Traffic","information":[]}])", noTraffic},
        {R"([{"metricName":"Traffic"}])", noTraffic},
    };
    // These are bodies of the answer as a whole, so they fail as lists before Traffic is looked
    // for.
    for (const auto& [name, body] : test::unreadableBodies()) {
        rows.emplace_back(body, notAList);
    }
    for (const auto& [body, expected] : rows) {
        SCOPED_TRACE(body);
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), expected);
    }
}

TEST_F(ClarityFetch, hugeNumbers) {
    // Large but finite figures are kept as read.
    http->enqueue(Reply::json(trafficOnly(R"({"distinctUserCount":1e300,"totalSessionCount":"1e300"})")));
    // 1e300 is below the largest double, about 1.8e308, and is accepted both as a number and as
    // text.
    EXPECT_EQ(fetch().used, 1e300);
    // A product that overflows is refused rather than shown or stored as infinite.
    http->enqueue(Reply::json(trafficOnly(R"({"totalSessionCount":1e200,"pagesPerSessionPercentage":1e200})")));
    // 1e200 times 1e200 would be 1e400, which a double can only hold as infinity. Both factors are
    // finite, so the check has to be made on the product.
    EXPECT_EQ(failure(), ProviderError::parseFailed("Microsoft Clarity", "the figures were too large to read"));
    // Text beyond a double is no number at all.
    http->enqueue(Reply::json(trafficOnly(R"({"distinctUserCount":"1e999"})")));
    // The count is then treated like a missing one and becomes 0, so the fetch succeeds where the
    // overflowing product failed.
    EXPECT_EQ(fetch().used, 0);
}

TEST_F(ClarityFetch, tokenChecksAndTransportErrors) {
    // An absent token and one made only of spacing get the same error.
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(" \n\t")}) {
        context.secret = token;
        EXPECT_EQ(failure(),
                  ProviderError::missingCredentials("Microsoft Clarity", "Paste a Clarity Data Export API token."));
    }
    // Counted after both fetches, so neither of them sent anything.
    EXPECT_EQ(http->requestCount(), 0u);

    // The token has to be put back first, or the fetch would stop at the missing credentials and
    // not reach the queued error.
    context.secret = "clr_token";
    http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    try {
        (void)fetch();
        // Without this line a fetch that returned normally would pass the test, since the handler
        // below would not run.
        ADD_FAILURE() << "no error";
    } catch (const HTTPAPIError& error) {
        // The transport error arrives as it was raised and is not wrapped in a ProviderError.
        EXPECT_EQ(error, HTTPAPIError::timedOut());
    }
}

} // namespace
} // namespace tw
