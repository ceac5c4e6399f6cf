// PostHog: the target read from the pasted project text, the fixed query sent to each regional
// host in turn, and the 30 days it gives.
#include "Foundation/JSONValue.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/PostHog/PostHogDescriptor.hpp"
#include "Providers/PostHog/PostHogStrategy.hpp"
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
using Target = PostHogStrategy::Target;

// Every status but 200 fails; a 404 like any other status that is not a refusal of the key.
std::vector<test::StatusCase> statusCases(Date now) {
    std::vector<test::StatusCase> cases = test::statusCases("PostHog", now);
    cases.push_back({"404", Reply::status(404, "Not Found"), ProviderError::apiError("PostHog", 404, "Not Found")});
    return cases;
}

const std::vector<std::string> bothRegions{"us.posthog.com", "eu.posthog.com"};
const std::vector<std::string> us{"us.posthog.com"};
const std::vector<std::string> eu{"eu.posthog.com"};

std::string rowsBody(const std::string& rows) {
    return R"({"results":[)" + rows + "]}";
}

class PostHogFetch : public test::StrategyFetch<PostHogStrategy> {
protected:
    PostHogFetch()
        : StrategyFetch("America/Los_Angeles", dateAt("2026-09-28T20:00:00-07:00"), PostHogDescriptor::descriptor(),
                        " phx_key\n", "  https://eu.posthog.com/project/12345/web \n") {}

    std::vector<std::string> hostsAsked() const {
        std::vector<std::string> hosts;
        for (const test::RecordedRequest& request : http->requests()) {
            hosts.push_back(*request.request.url.host());
        }
        return hosts;
    }
};

TEST_F(PostHogFetch, oneQueryToTheRegionOfTheAddress) {
    http->enqueue(Reply::json(test::providerFixture("PostHog", "query.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.url(), "https://eu.posthog.com/api/projects/12345/query/");
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                           {"Authorization", "Bearer phx_key"},
                                                                           {"Content-Type", "application/json"}}));
    EXPECT_EQ(request.request.timeout, 30);
    EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"posthog.com"});
    // The body holds exactly the name and the fixed query, whatever the window.
    const std::optional<JSONValue> body = JSONValue::parse(request.bodyText());
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->json(),
              (nlohmann::json{
                  {"name", "Tallywick daily visitors"},
                  {"query",
                   {{"kind", "HogQLQuery"},
                    {"query", "SELECT toDate(timestamp) AS day, count(DISTINCT person_id) AS visitors, "
                              "countIf(event = '$pageview') AS pageviews, count(DISTINCT `$session_id`) AS sessions "
                              "FROM events WHERE event IN ('$pageview', '$screen') AND timestamp >= now() - INTERVAL "
                              "30 DAY GROUP BY day ORDER BY day"}}}}));
    EXPECT_EQ(request.bodyText().find('\n'), std::string::npos) << "written compactly";

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    ASSERT_EQ(summary.daily.size(), 30u);
    // 30 August to 28 September: the row of the 29th (a 31st day back) is read but not reported.
    EXPECT_EQ(summary.daily.front(),
              (DailySpend{dateAt("2026-08-30T00:00:00-07:00"), 3, 0, {{{"pageviews", 9}, {"sessions", 4}}}}));
    EXPECT_EQ(summary.daily[27],
              (DailySpend{dateAt("2026-09-26T00:00:00-07:00"), 0, 0, {{{"pageviews", 0}, {"sessions", 0}}}}))
        << "a row of three elements is skipped";
    EXPECT_EQ(summary.daily[28],
              (DailySpend{dateAt("2026-09-27T00:00:00-07:00"), 5, 0, {{{"pageviews", 12}, {"sessions", 6}}}}));
    // A date-time counts on its date, and rows of one day add up.
    EXPECT_EQ(summary.daily.back(),
              (DailySpend{dateAt("2026-09-28T00:00:00-07:00"), 8, 0, {{{"pageviews", 22}, {"sessions", 9}}}}));
    EXPECT_EQ(summary.todayValue, 8);
    EXPECT_EQ(summary.windowValue, 16);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.metrics,
              (std::vector<SpendMetric>{{"pageviews", "Page views", 43, SpendMetric::Kind::count, std::nullopt},
                                        {"sessions", "Sessions", 19, SpendMetric::Kind::count, std::nullopt}}));
    EXPECT_EQ(summary.unit, UsageUnit::visitors);
    EXPECT_EQ(summary.source, "PostHog's query API, daily unique visitors");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.topLabel || summary.isEstimate || summary.isApproximate || summary.reportsTokens);

    EXPECT_EQ(snapshot.providerID, ProviderID::posthog);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.used, 8);
    EXPECT_EQ(snapshot.unit, UsageUnit::visitors);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "posthog.query");
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
}

TEST(PostHogTarget, readsTheRegionAndProjectOutOfThePastedText) {
    struct Row {
        const char* text;
        std::optional<Target> expected;
    };
    const Row rows[] = {
        // Bare ids are tried on both regions, the US first.
        {"12345", Target{bothRegions, "12345"}},
        {" \t12345\n", Target{bothRegions, "12345"}},
        {"١٢٣", Target{bothRegions, "١٢٣"}},
        {"²", Target{bothRegions, "²"}},
        // Addresses name their region.
        {"https://eu.posthog.com/project/12345/web", Target{eu, "12345"}},
        {"https://us.posthog.com/project/7/insights?tab=all#top", Target{us, "7"}},
        {"HTTPS://EU.PostHog.COM/project/12", Target{eu, "12"}},
        {"https://app.posthog.com/project/9", Target{us, "9"}},
        {"https://team.eu.posthog.com/project/9", Target{eu, "9"}},
        {"https://user:pw@eu.posthog.com:8443/project/5", Target{eu, "5"}},
        {"https://eu.posthog.com/project/12/project/34", Target{eu, "12"}},
        {"https://eu.posthog.com/project/%D9%A1%D9%A2", Target{eu, "١٢"}},
        // Foreign or look-alike hosts, and hosts that are never read as bare ids.
        {"https://evil.example/project/9", std::nullopt},
        {"https://eu.posthog.com.evil.example/project/9", std::nullopt},
        {"https://evilus.posthog.com/project/9", std::nullopt},
        {"https://x.app.posthog.com/project/9", std::nullopt},
        {"https://posthog.com/project/9", std::nullopt},
        {"https://12345", std::nullopt},
        // No usable id after "project".
        {"https://eu.posthog.com/project", std::nullopt},
        {"https://eu.posthog.com/project/", std::nullopt},
        {"https://eu.posthog.com/project/abc/project/12", std::nullopt},
        {"https://eu.posthog.com/project/12%2F34", std::nullopt},
        {"https://eu.posthog.com/settings/12", std::nullopt},
        // Without a scheme there is no host: only digits are an id.
        {"eu.posthog.com/project/12345", std::nullopt},
        {"localhost:8000", std::nullopt},
        {"letters", std::nullopt},
        {"12a", std::nullopt},
        {"12/34", std::nullopt},
        {"12?x=1", std::nullopt},
        {"12#x", std::nullopt},
        {"12&x=1", std::nullopt},
        {"12 34", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PostHogStrategy::target(row.text), row.expected);
    }
}

TEST_F(PostHogFetch, idsReachThePathAsOneEncodedSegment) {
    struct Row {
        const char* project;
        const char* url;
    };
    const Row rows[] = {
        {"١٢٣", "https://us.posthog.com/api/projects/%D9%A1%D9%A2%D9%A3/query/"},
        {"https://eu.posthog.com/project/%C2%B2", "https://eu.posthog.com/api/projects/%C2%B2/query/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.project);
        reset();
        context.secondarySecret = row.project;
        http->enqueue(Reply::json(R"({"results":[]})"));
        (void)fetch();
        EXPECT_EQ(http->requests().front().url(), row.url);
    }
}

TEST_F(PostHogFetch, hostsAreTriedInOrderUntilOneAnswers) {
    struct Row {
        const char* name;
        const char* project;
        std::vector<Reply> replies;
        std::vector<std::string> asked;
        std::optional<ProviderError> expected; // absent: success
    };
    const std::string provider = "PostHog";
    const Row rows[] = {
        {"a 401 on the US host, then the EU answer",
         "12345",
         {Reply::status(401), Reply::json(rowsBody(R"(["2026-09-28",4,5,6])"))},
         bothRegions,
         std::nullopt},
        {"a 403 moves on too",
         "12345",
         {Reply::status(403, "scope"), Reply::json(rowsBody(R"(["2026-09-28",4,5,6])"))},
         bothRegions,
         std::nullopt},
        {"so does a 404",
         "12345",
         {Reply::status(404), Reply::json(rowsBody(R"(["2026-09-28",4,5,6])"))},
         bothRegions,
         std::nullopt},
        {"404 on both: the EU host's error",
         "12345",
         {Reply::status(404, "not on us"), Reply::status(404, "not on eu")},
         bothRegions,
         ProviderError::apiError(provider, 404, "not on eu")},
        {"the last error is thrown, not the first",
         "12345",
         {Reply::status(403, "scope"), Reply::status(401)},
         bothRegions,
         ProviderError::invalidCredentials(provider)},
        {"429 ends at once",
         "12345",
         {Reply::status(429, "", {{"Retry-After", "60"}})},
         us,
         ProviderError::rateLimited(provider, dateAt("2026-09-28T20:01:00-07:00"))},
        {"a 5xx ends at once",
         "12345",
         {Reply::status(502, "bad gateway")},
         us,
         ProviderError::apiError(provider, 502, "bad gateway")},
        {"another 2xx ends at once",
         "12345",
         {Reply::status(204)},
         us,
         ProviderError::apiError(provider, 204, std::nullopt)},
        {"an unreadable answer after a fall-through ends the fetch",
         "12345",
         {Reply::status(401), Reply::json("[]")},
         bothRegions,
         ProviderError::parseFailed(provider, "the response was not a JSON object")},
        {"one region only: a 401 is final",
         "https://eu.posthog.com/project/12345/web",
         {Reply::status(401)},
         eu,
         ProviderError::invalidCredentials(provider)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        context.secondarySecret = row.project;
        for (const Reply& reply : row.replies) {
            http->enqueue(reply);
        }
        if (row.expected) {
            EXPECT_EQ(failure(), *row.expected);
        } else {
            EXPECT_EQ(fetch().used, 4);
        }
        EXPECT_EQ(hostsAsked(), row.asked);
    }

    // A failure of the HTTP service itself never moves on to the next host.
    reset();
    context.secondarySecret = "12345";
    http->enqueue(Reply::error(HTTPAPIError::transport("connection reset")));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
    EXPECT_EQ(hostsAsked(), us);
}

TEST_F(PostHogFetch, everyStatusButOKFailsOnTheOnlyHost) {
    for (const test::StatusCase& row : statusCases(now)) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
        EXPECT_EQ(http->requestCount(), 1u);
    }
}

TEST_F(PostHogFetch, credentialsAreCheckedBeforeAnyRequest) {
    const ProviderError noKey =
        ProviderError::missingCredentials("PostHog", "Paste a PostHog personal API key with the Query Read scope.");
    const ProviderError noProject = ProviderError::missingCredentials(
        "PostHog", "Paste your project's URL, like https://eu.posthog.com/project/12345, or its id.");
    struct Row {
        std::optional<std::string> key;
        std::optional<std::string> project;
        ProviderError expected;
    };
    const Row rows[] = {
        {std::nullopt, "12345", noKey},
        {" \n", "12345", noKey},
        {std::nullopt, std::nullopt, noKey},
        {"phx_key", std::nullopt, noProject},
        {"phx_key", "  ", noProject},
        {"phx_key", "https://evil.example/project/1", noProject},
        {"phx_key", "eu.posthog.com/project/12345", noProject},
    };
    for (const Row& row : rows) {
        context.secret = row.key;
        context.secondarySecret = row.project;
        EXPECT_EQ(failure(), row.expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(PostHogFetch, unusableBodiesAndRows) {
    const ProviderError notObject = ProviderError::parseFailed("PostHog", "the response was not a JSON object");
    std::vector<std::string> bodies{"[]", R"("results")", "null"};
    for (const auto& [name, body] : test::unreadableBodies()) {
        bodies.push_back(body);
    }
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), notObject);
    }

    struct Row {
        const char* name;
        std::string body;
        double today;
        double pageViews;
    };
    const Row rows[] = {
        {"no results", "{}", 0, 0},
        {"results of another type", R"({"results":{"2026-09-28":[1,2,3]}})", 0, 0},
        {"one row that is not a list voids all", rowsBody(R"(["2026-09-28",4,5,6],{"day":"2026-09-28"})"), 0, 0},
        {"a day that is not text", rowsBody(R"([20260928,4,5,6])"), 0, 0},
        {"a day with a time counts on its date", rowsBody(R"(["2026-09-28 23:00:00",4,5,6])"), 4, 5},
        {"a day that is no date", rowsBody(R"(["2026-13-28",4,5,6])"), 0, 0},
        {"mistyped figures count 0, text and booleans are read",
         rowsBody(R"(["2026-09-28",{"n":4},"5",true],["2026-09-28",null,[1],false])"), 0, 5},
        {"large but finite figures are kept", rowsBody(R"(["2026-09-28",1e300,2,3])"), 1e300, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary =
            PostHogStrategy::summarize(HTTPResponse(200, {}, {row.body.begin(), row.body.end()}), now);
        ASSERT_EQ(summary.daily.size(), 30u);
        EXPECT_EQ(summary.todayValue, row.today);
        EXPECT_EQ(summary.daily.back().metrics->at("pageviews"), row.pageViews);
    }

    // Sums that overflow are refused rather than shown or stored as infinite.
    reset();
    http->enqueue(Reply::json(rowsBody(R"(["2026-09-27",1,1.7e308,1],["2026-09-28",1,1.7e308,1])")));
    EXPECT_EQ(failure(), ProviderError::parseFailed("PostHog", "the figures were too large to read"));
}

} // namespace
} // namespace tw
