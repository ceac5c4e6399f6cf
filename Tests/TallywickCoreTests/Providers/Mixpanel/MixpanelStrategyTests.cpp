// Mixpanel: the username and project read from the second field, the two segmentation queries with
// Basic credentials, and the daily counts they give.
#include "Foundation/TimeZone.hpp"
#include "Providers/Mixpanel/MixpanelDescriptor.hpp"
#include "Providers/Mixpanel/MixpanelStrategy.hpp"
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
using Target = MixpanelStrategy::Target;

// Every status but 200 fails; a 404 like any other status that is not a refusal of the key.
std::vector<test::StatusCase> statusCases(Date now) {
    std::vector<test::StatusCase> cases = test::statusCases("Mixpanel", now);
    cases.push_back({"404", Reply::status(404, "Not Found"), ProviderError::apiError("Mixpanel", 404, "Not Found")});
    return cases;
}

const std::string user = "name.a1b2c3.mp-service-account";

std::vector<URLQueryItem> query(const std::string& project, const std::string& from, const std::string& type) {
    return {{"project_id", project}, {"event", "$mp_web_page_view"},
            {"from_date", from},     {"to_date", "2026-09-28"},
            {"unit", "day"},         {"type", type}};
}

std::string valuesBody(const std::string& values) {
    return R"({"data":{"series":[],"values":)" + values + "}}";
}

class MixpanelFetch : public test::StrategyFetch<MixpanelStrategy> {
protected:
    MixpanelFetch()
        : StrategyFetch("America/Los_Angeles", dateAt("2026-09-28T20:00:00-07:00"), MixpanelDescriptor::descriptor(),
                        " mp_secret\n", user + "  https://eu.mixpanel.com/project/12345/view/9/app/boards\n") {}
};

TEST_F(MixpanelFetch, uniqueUsersThenAllPageViewsFromTheProjectsRegion) {
    http->enqueue(Reply::json(test::providerFixture("Mixpanel", "unique.json")));
    http->enqueue(Reply::json(test::providerFixture("Mixpanel", "general.json")));
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    const char* types[] = {"unique", "general"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(requests[i].method(), "GET");
        EXPECT_EQ(test::addressOf(requests[i]), "https://eu.mixpanel.com/api/query/segmentation");
        EXPECT_EQ(test::queryOf(requests[i]), query("12345", "2026-08-30", types[i]));
        EXPECT_EQ(requests[i].request.headers,
                  (std::map<std::string, std::string>{
                      {"Accept", "application/json"},
                      {"Authorization", "Basic bmFtZS5hMWIyYzMubXAtc2VydmljZS1hY2NvdW50Om1wX3NlY3JldA=="}}));
        EXPECT_FALSE(requests[i].request.body.has_value());
        EXPECT_EQ(requests[i].request.timeout, 30);
        EXPECT_EQ(requests[i].allowedHosts, std::vector<std::string>{"mixpanel.com"});
    }

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front(), (DailySpend{dateAt("2026-08-30T00:00:00-07:00"), 0, 0, {{{"pageviews", 0}}}}));
    EXPECT_EQ(summary.daily[27], (DailySpend{dateAt("2026-09-26T00:00:00-07:00"), 4, 0, {{{"pageviews", 10}}}}));
    EXPECT_EQ(summary.daily[28], (DailySpend{dateAt("2026-09-27T00:00:00-07:00"), 6, 0, {{{"pageviews", 15}}}}));
    // Two series on one day add up, and a key with a time counts on its date.
    EXPECT_EQ(summary.daily.back(), (DailySpend{dateAt("2026-09-28T00:00:00-07:00"), 3, 0, {{{"pageviews", 7}}}}));
    EXPECT_EQ(summary.todayValue, 3);
    EXPECT_EQ(summary.windowValue, 13);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.metrics,
              (std::vector<SpendMetric>{{"pageviews", "Page views", 32, SpendMetric::Kind::count, std::nullopt}}));
    EXPECT_EQ(summary.source, "Mixpanel's segmentation query, daily unique users");
    EXPECT_EQ(summary.unit, UsageUnit::visitors);
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.topLabel || summary.isEstimate || summary.isApproximate || summary.reportsTokens);

    EXPECT_EQ(snapshot.providerID, ProviderID::mixpanel);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.used, 3);
    EXPECT_EQ(snapshot.sourceLabel, "mixpanel.segmentation");
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
}

TEST_F(MixpanelFetch, aLongerWindowAsksForMoreDays) {
    context.windowDays = 45;
    http->enqueue(Reply::json(valuesBody("{}")));
    http->enqueue(Reply::json(valuesBody("{}")));
    const SpendSummary summary = *fetch().spendSummary;
    EXPECT_EQ(test::queryOf(http->lastRequest()), query("12345", "2026-08-15", "general"));
    EXPECT_EQ(summary.daily.size(), 45u);
    EXPECT_EQ(summary.windowDays, 45);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-08-15T00:00:00-07:00"));
}

TEST(MixpanelTarget, readsTheUsernameAndTheProject) {
    const std::string us = "mixpanel.com";
    const std::string eu = "eu.mixpanel.com";
    struct Row {
        std::string text;
        std::optional<Target> expected;
    };
    const Row rows[] = {
        // A bare id reads the US region, in either order and with commas as separators.
        {"svc 12345", Target{"svc", us, "12345"}},
        {"12345 svc", Target{"svc", us, "12345"}},
        {" svc , 12345 ", Target{"svc", us, "12345"}},
        {"svc,12345", Target{"svc", us, "12345"}},
        {"svc\u00A012345", Target{"svc", us, "12345"}},
        {"svc ١٢", Target{"svc", us, "١٢"}},
        // Region prefixes, in any case.
        {"svc\teu:12345", Target{"svc", eu, "12345"}},
        {"svc EU:12345", Target{"svc", eu, "12345"}},
        {"In:7 svc", Target{"svc", "in.mixpanel.com", "7"}},
        {"svc us:7", Target{"svc", us, "7"}},
        // Project addresses on a region host.
        {"svc https://eu.mixpanel.com/project/12345/view/9/app/boards", Target{"svc", eu, "12345"}},
        {"svc https://www.mixpanel.com/project/5", Target{"svc", us, "5"}},
        {"svc HTTPS://IN.Mixpanel.com/project/6/", Target{"svc", "in.mixpanel.com", "6"}},
        {"svc https://mixpanel.com/project/%D9%A1", Target{"svc", us, "١"}},
        // Nothing usable.
        {"svc xx:12345", std::nullopt},
        {"svc eu:", std::nullopt},
        {"svc eu:12a", std::nullopt},
        {"svc https://mixpanel.com/project/abc/project/5", std::nullopt},
        {"svc https://mixpanel.com/project", std::nullopt},
        {"svc https://mixpanel.com/report/5", std::nullopt},
        {"svc https://evil.example/project/5", std::nullopt},
        {"svc https://eu.mixpanel.com.evil.example/project/5", std::nullopt},
        {"svc https://www.eu.mixpanel.com/project/5", std::nullopt},
        {"svc https://mixpanel.com/project/12%2F34", std::nullopt},
        {"svc 12/34", std::nullopt},
        {"svc 12?x=1", std::nullopt},
        {"svc 12#x", std::nullopt},
        {"svc 12&x=1", std::nullopt},
        {"first last 12345", std::nullopt},
        {"12345 67890", std::nullopt},
        {"svc other", std::nullopt},
        {"svc", std::nullopt},
        {"12345", std::nullopt},
        {"", std::nullopt},
        {"svc \xff 12345", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MixpanelStrategy::target(row.text), row.expected);
    }
}

TEST_F(MixpanelFetch, projectIdsAreEncodedQueryValues) {
    context.secondarySecret = "svc ١٢";
    context.secret = "s3cret";
    http->enqueue(Reply::json(valuesBody("{}")));
    http->enqueue(Reply::json(valuesBody("{}")));
    (void)fetch();
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.request.url.host(), "mixpanel.com");
    EXPECT_EQ(request.url().find("?project_id=%D9%A1%D9%A2&"), test::addressOf(request).size()) << request.url();
    EXPECT_EQ(test::queryOf(request).front(), (URLQueryItem{"project_id", "١٢"}));
    EXPECT_EQ(request.header("Authorization"), "Basic c3ZjOnMzY3JldA==");
}

TEST_F(MixpanelFetch, eitherFailingRequestEndsTheFetch) {
    for (const bool onSecond : {false, true}) {
        for (const test::StatusCase& row : statusCases(now)) {
            SCOPED_TRACE(std::string(row.name) + (onSecond ? " on the page views" : " on the visitors"));
            reset();
            if (onSecond) {
                http->enqueue(Reply::json(test::providerFixture("Mixpanel", "unique.json")));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            EXPECT_EQ(http->requestCount(), onSecond ? 2u : 1u);
        }
    }
}

TEST_F(MixpanelFetch, countsOfOneAnswer) {
    struct Row {
        const char* name;
        std::string body;
        double today;
    };
    const Row rows[] = {
        {"no data", "{}", 0},
        {"data of another type", R"({"data":[1]})", 0},
        {"values of another type", R"({"data":{"values":[{"2026-09-28":4}]}})", 0},
        {"a series that is not an object", valuesBody(R"({"a":[4],"b":{"2026-09-28":2}})"), 2},
        {"text of digits counts, objects and lists count 0",
         valuesBody(R"({"a":{"2026-09-28":"4"},"b":{"2026-09-28":{"n":5}},"c":{"2026-09-28":[6]}})"), 4},
        {"a key that is no date is skipped", valuesBody(R"({"a":{"yesterday":4,"2026-13-28":5}})"), 0},
        {"large but finite counts are kept", valuesBody(R"({"a":{"2026-09-28":1e300}})"), 1e300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::map<Date, double> counts =
            MixpanelStrategy::counts(HTTPResponse(200, {}, {row.body.begin(), row.body.end()}));
        const SpendSummary summary = MixpanelStrategy::summarize(counts, {}, now, 30);
        EXPECT_EQ(summary.todayValue, row.today);
    }

    const ProviderError notObject = ProviderError::parseFailed("Mixpanel", "the response was not a JSON object");
    std::vector<std::string> bodies{"[]", R"("data")"};
    for (const auto& [name, body] : test::unreadableBodies()) {
        bodies.push_back(body);
    }
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), notObject);
        EXPECT_EQ(http->requestCount(), 1u);
    }

    // Sums that overflow are refused rather than shown or stored as infinite.
    reset();
    http->enqueue(Reply::json(valuesBody(R"({"a":{"2026-09-27":1.7e308},"b":{"2026-09-27":1.7e308}})")));
    http->enqueue(Reply::json(valuesBody("{}")));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Mixpanel", "the figures were too large to read"));
}

TEST_F(MixpanelFetch, credentialsAreCheckedBeforeAnyRequest) {
    const ProviderError noSecret =
        ProviderError::missingCredentials("Mixpanel", "Paste a Mixpanel service account secret.");
    const ProviderError noTarget = ProviderError::missingCredentials(
        "Mixpanel", "Enter the service account username, a space, then the project URL or id.");
    struct Row {
        std::optional<std::string> secret;
        std::optional<std::string> second;
        ProviderError expected;
    };
    const Row rows[] = {
        {std::nullopt, "svc 12345", noSecret},       {" \n", "svc 12345", noSecret},
        {"mp_secret", std::nullopt, noTarget},       {"mp_secret", "  ", noTarget},
        {"mp_secret", "first last 12345", noTarget}, {"mp_secret", "svc https://evil.example/project/5", noTarget},
        {"\xff\xfe", "svc 12345", noSecret},
    };
    for (const Row& row : rows) {
        context.secret = row.secret;
        context.secondarySecret = row.second;
        EXPECT_EQ(failure(), row.expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

} // namespace
} // namespace tw
