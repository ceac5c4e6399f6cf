// Google Analytics: the property, the one report request, its statuses, and the daily summary.
#include "Foundation/TimeZone.hpp"
#include "Providers/GoogleAnalytics/GoogleAnalyticsDescriptor.hpp"
#include "Providers/GoogleAnalytics/GoogleAnalyticsStrategy.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "Support/TestRSAKeys.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/GoogleAnalytics/GoogleTesting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;
using namespace test::google;
using Kind = SpendMetric::Kind;

const std::string provider = "Google Analytics";
const char* const reportAddress = "https://analyticsdata.googleapis.com/v1beta/properties/123456789:runReport";
const char* const propertyHint = "Paste the GA4 property ID, a number like 123456789 from Admin, Property details.";

std::string report(std::string_view rows,
                   std::string_view headers = R"([{"name":"activeUsers"},{"name":"sessions"}])") {
    return R"({"metricHeaders":)" + std::string(headers) + R"(,"rows":)" + std::string(rows) + "}";
}

class GoogleAnalyticsFetch : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"UTC"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-09-28T10:00:00Z");
    FetchContext context = test::providerContext(GoogleAnalyticsDescriptor::descriptor(), http, now,
                                                 "\n  " + keyFile(examplePEM()) + "\n", " properties/123456789\t");

    void SetUp() override { GoogleServiceAccount::discardToken(context.accountID); }
    void TearDown() override { GoogleServiceAccount::discardToken(context.accountID); }

    UsageSnapshot fetch() const { return GoogleAnalyticsStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // The day-by-day summary of a report body, fetched with a token already at hand.
    SpendSummary summaryOf(std::string_view body) {
        http->always(tokenAddress, tokenReply("ya29.standing"));
        http->enqueueFor(reportAddress, Reply::json(body));
        return *fetch().spendSummary;
    }
};

TEST_F(GoogleAnalyticsFetch, readsOneReportWithTheExchangedToken) {
    http->enqueue(tokenReply("ya29.report"))
        .enqueue(Reply::json(test::providerFixture("GoogleAnalytics", "runReport.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 2u);
    EXPECT_EQ(http->requests()[0].url(), tokenAddress);
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.url(), reportAddress);
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Authorization", "Bearer ya29.report"},
                                                                           {"Accept", "application/json"},
                                                                           {"Content-Type", "application/json"}}));
    EXPECT_EQ(request.request.timeout, 30);
    EXPECT_EQ(request.allowedHosts,
              (std::vector<std::string>{"analyticsdata.googleapis.com", "oauth2.googleapis.com"}));
    EXPECT_EQ(nlohmann::json::parse(request.bodyText()), nlohmann::json::parse(R"({
        "dateRanges": [{"startDate": "29daysAgo", "endDate": "today"}],
        "dimensions": [{"name": "date"}],
        "metrics": [{"name": "activeUsers"}, {"name": "sessions"}, {"name": "screenPageViews"},
                    {"name": "engagedSessions"}, {"name": "newUsers"}, {"name": "averageSessionDuration"}],
        "keepEmptyRows": true,
        "limit": 35})"));

    EXPECT_EQ(snapshot.providerID, ProviderID::googleAnalytics);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.unit, UsageUnit::visitors);
    EXPECT_EQ(snapshot.sourceLabel, "google-analytics.data-api");
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.used, 12);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.todayValue, 12);
    // The "(other)" row and the row from January are not among the 30 days.
    EXPECT_EQ(summary.windowValue, 45);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.source, "Google Analytics Data API, daily active users");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.topLabel || summary.isEstimate || summary.isApproximate || summary.reportsTokens);
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-08-30T00:00:00Z"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-09-28T00:00:00Z"));
    using Figures = std::map<std::string, double>;
    EXPECT_EQ(
        summary.daily[29].metrics,
        (Figures{
            {"engaged_sessions", 9}, {"new_users", 5}, {"session_seconds", 922.5}, {"sessions", 15}, {"views", 40}}));
    // Two rows for one day add up.
    EXPECT_EQ(summary.daily[28].value, 33);
    EXPECT_EQ(
        summary.daily[28].metrics,
        (Figures{
            {"engaged_sessions", 20}, {"new_users", 11}, {"session_seconds", 4440}, {"sessions", 40}, {"views", 108}}));
    // Values of the wrong type, missing or unreadable count as 0; numeric texts count.
    EXPECT_EQ(summary.daily[27].value, 0);
    EXPECT_EQ(
        summary.daily[27].metrics,
        (Figures{{"engaged_sessions", 0}, {"new_users", 0}, {"session_seconds", 0}, {"sessions", 7}, {"views", 7}}));
    EXPECT_EQ(
        summary.daily[0].metrics,
        (Figures{{"engaged_sessions", 0}, {"new_users", 0}, {"session_seconds", 0}, {"sessions", 0}, {"views", 0}}));
    // Ratios of the window's sums, not averages of daily ratios.
    EXPECT_EQ(summary.metrics, (std::vector<SpendMetric>{
                                   {"sessions", "Sessions", 62, Kind::count, std::nullopt},
                                   {"views", "Views", 155, Kind::count, std::nullopt},
                                   {"new_users", "New users", 16, Kind::count, std::nullopt},
                                   {"engaged_sessions", "Engaged sessions", 29, Kind::count, std::nullopt},
                                   {"engagement_rate", "Engagement rate", 29.0 / 62, Kind::percent,
                                    std::vector<std::string>{"engaged_sessions", "sessions"}},
                                   {"avg_session", "Avg. session", 5362.5 / 62, Kind::duration,
                                    std::vector<std::string>{"session_seconds", "sessions"}},
                               }));

    // The next refresh reuses the token.
    http->enqueue(Reply::json(report("[]")));
    (void)fetch();
    EXPECT_EQ(http->requestCount(), 3u);
    EXPECT_EQ(http->lastRequest().url(), reportAddress);
}

TEST_F(GoogleAnalyticsFetch, aLongerWindowAsksForItsDaysAndFiveRowsToSpare) {
    context.windowDays = 45;
    http->enqueue(tokenReply("ya29.x")).enqueue(Reply::json(report("[]")));
    const UsageSnapshot snapshot = fetch();
    const nlohmann::json body = nlohmann::json::parse(http->lastRequest().bodyText());
    EXPECT_EQ(body["dateRanges"][0]["startDate"], "44daysAgo");
    EXPECT_EQ(body["limit"], 50);
    EXPECT_EQ(snapshot.spendSummary->daily.size(), 45u);
    EXPECT_EQ(snapshot.spendSummary->windowDays, 45);
}

TEST(GoogleAnalyticsProperty, findsTheIdInWhatUsersPaste) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"123456789", "123456789"},
        {"  properties/123456789 \n", "123456789"},
        {"https://analytics.google.com/analytics/web/#/p123456789/reports/intelligenthome", "123456789"},
        {"https://analytics.google.com/analytics/web/#/a1r2/p123456789", "123456789"},
        {"#/p12/x/p34/", "12"},
        {"https://analytics.google.com/analytics/web/#/p123456789x/", std::nullopt},
        {"properties/abc", std::nullopt},
        {"Properties/123", std::nullopt},
        {"G-ABC123", std::nullopt},
        {"123 456", std::nullopt},
        {"properties/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GoogleAnalyticsStrategy::propertyID(text), expected);
    }
}

TEST(GoogleAnalyticsProperty, theIdIsOneEncodedSegmentBeforeALiteralRunReport) {
    EXPECT_EQ(GoogleAnalyticsStrategy::reportURL("123456789")->absoluteString(), reportAddress);
    // Digits of another script count as numbers; they travel encoded and cannot leave the segment.
    const std::optional<std::string> arabic = GoogleAnalyticsStrategy::propertyID("\u0661\u0662\u0663");
    ASSERT_TRUE(arabic.has_value());
    EXPECT_EQ(GoogleAnalyticsStrategy::reportURL(*arabic)->absoluteString(),
              "https://analyticsdata.googleapis.com/v1beta/properties/%D9%A1%D9%A2%D9%A3:runReport");
    EXPECT_EQ(GoogleAnalyticsStrategy::reportURL("1/../2?x#y")->absoluteString(),
              "https://analyticsdata.googleapis.com/v1beta/properties/1%2F..%2F2%3Fx%23y:runReport");
}

TEST_F(GoogleAnalyticsFetch, missingOrUnusableCredentialsStopBeforeAnyRequest) {
    const std::string keyHint = "Paste the service account's JSON key file.";
    const std::string notAKey = "That is not a service account key. Paste the whole JSON file Google Cloud downloaded.";
    const std::string unreadable = "The private key in that JSON could not be read. Paste the whole key file again.";
    const std::string good = keyFile(examplePEM());
    struct Case {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> property;
        std::string hint;
    };
    const std::vector<Case> cases = {
        {"no key, no property", std::nullopt, std::nullopt, keyHint},
        {"a blank key", " \n\t", "123", keyHint},
        {"a key that is no key file", R"({"type":"service_account"})", "123", notAKey},
        {"an API key pasted instead", "AIzaSyExample", "123", notAKey},
        {"no property", good, std::nullopt, propertyHint},
        {"a measurement id", good, "G-ABC123", propertyHint},
        {"a blank property", good, "  ", propertyHint},
        {"a 1024-bit key", keyFile(test::rsaPrivateKeyPEM(1024)), "123", unreadable},
        {"an encrypted key", keyFile(test::rsaPrivateKeyPEM(2048, test::PEMForm::encryptedPKCS8)), "123", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.secret = c.key;
        context.secondarySecret = c.property;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, c.hint));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(GoogleAnalyticsFetch, reportStatusesMapWithTheirOwnPermissionTexts) {
    std::vector<test::StatusCase> cases = test::statusCases(provider, now);
    cases.push_back(
        {"403, API disabled",
         Reply::status(403, R"({"error":{"status":"PERMISSION_DENIED","details":[{"reason":"SERVICE_DISABLED"}]}})"),
         ProviderError::insufficientPermissions(
             provider, "the Google Analytics Data API is not enabled in the service account's Cloud project. "
                       "Enable it under APIs and services, then refresh.")});
    cases.push_back(
        {"403, API never used", Reply::status(403, "Google Analytics Data API has not been used in project 42"),
         ProviderError::insufficientPermissions(
             provider, "the Google Analytics Data API is not enabled in the service account's Cloud project. "
                       "Enable it under APIs and services, then refresh.")});
    cases.push_back({"403, no access to the property",
                     Reply::status(403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})"),
                     ProviderError::insufficientPermissions(
                         provider, std::string(clientEmail) +
                                       " cannot read property 123456789. Add it as a Viewer in GA4 Admin, Property "
                                       "access management, and check the property ID.")});
    cases.push_back({"403, markers in a body that is not UTF-8", Reply::status(403, "PERMISSION_DENIED\xff"),
                     ProviderError::insufficientPermissions(provider, "the API refused this key")});
    http->always(tokenAddress, tokenReply("ya29.standing"));
    for (const test::StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        http->enqueueFor(reportAddress, c.reply);
        EXPECT_EQ(failure(), c.expected);
    }
    // Only the 401 threw the token away; every other failure kept it.
    EXPECT_EQ(tokenRequests(*http), 2u);
}

TEST_F(GoogleAnalyticsFetch, aRefusedTokenIsDiscardedBeforeTheErrorSoTheNextRefreshExchangesAgain) {
    http->enqueue(tokenReply("ya29.revoked")).enqueue(Reply::status(401, R"({"error":{"code":401}})"));
    EXPECT_EQ(failure(), ProviderError::invalidCredentials(provider));
    http->enqueue(tokenReply("ya29.fresh")).enqueue(Reply::json(report("[]")));
    (void)fetch();
    EXPECT_EQ(tokenRequests(*http), 2u);
    EXPECT_EQ(http->lastRequest().header("Authorization"), "Bearer ya29.fresh");
}

TEST_F(GoogleAnalyticsFetch, tokenFailuresEndTheFetchUnchangedAndSendNoReport) {
    http->enqueue(Reply::status(400, R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})"));
    EXPECT_EQ(failure(), ProviderError::invalidCredentials(provider));
    http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
    EXPECT_EQ(http->requestCount(), 2u);
    EXPECT_EQ(tokenRequests(*http), 2u);
}

TEST_F(GoogleAnalyticsFetch, bodiesThatAreNoObjectFailToParse) {
    auto bodies = test::unreadableBodies();
    bodies.emplace_back("an array", R"([{"rows":[]}])");
    bodies.emplace_back("a string", R"("rows")");
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        http->always(tokenAddress, tokenReply("ya29.standing"));
        http->enqueueFor(reportAddress, Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
}

TEST_F(GoogleAnalyticsFetch, rowsItCannotReadCountAsNoTraffic) {
    const std::map<std::string, double> zeros{
        {"engaged_sessions", 0}, {"new_users", 0}, {"session_seconds", 0}, {"sessions", 0}, {"views", 0}};
    for (const char* body : {"{}", R"({"rows":{}})", R"({"rows":[1,"x",null]})", R"({"metricHeaders":7,"rows":[]})"}) {
        SCOPED_TRACE(body);
        const SpendSummary summary = summaryOf(body);
        ASSERT_EQ(summary.daily.size(), 30u);
        for (const DailySpend& day : summary.daily) {
            EXPECT_EQ(day.value, 0);
            EXPECT_EQ(day.metrics, zeros);
        }
        EXPECT_TRUE(summary.reportsToday);
        EXPECT_EQ(summary.windowValue, 0);
        ASSERT_TRUE(summary.metrics.has_value());
        ASSERT_EQ(summary.metrics->size(), 6u);
        for (const SpendMetric& metric : *summary.metrics) {
            EXPECT_EQ(metric.value, 0) << metric.id;
        }
    }
}

TEST_F(GoogleAnalyticsFetch, valuesPairWithTheNamedHeadersByPosition) {
    struct Case {
        const char* name;
        std::string body;
        double users;
        double sessions;
    };
    const std::vector<Case> cases = {
        {"a header without a name is skipped, so later names move up",
         report(
             R"([{"dimensionValues":[{"value":"20260928"}],"metricValues":[{"value":"5"},{"value":"6"},{"value":"7"}]}])",
             R"([{"name":"activeUsers"},{"type":"TYPE_INTEGER"},{"name":"sessions"}])"),
         5, 6},
        {"a repeated name keeps its later value",
         report(R"([{"dimensionValues":[{"value":"20260928"}],"metricValues":[{"value":"1"},{"value":"2"}]}])",
                R"([{"name":"activeUsers"},{"name":"activeUsers"}])"),
         2, 0},
        {"more values than names",
         report(
             R"([{"dimensionValues":[{"value":"20260928"}],"metricValues":[{"value":"4"},{"value":"5"},{"value":"6"}]}])"),
         4, 5},
        {"a date that is not yyyyMMdd",
         report(R"([{"dimensionValues":[{"value":"2026-09-28"}],"metricValues":[{"value":"4"}]}])"), 0, 0},
        {"a date that is no day",
         report(R"([{"dimensionValues":[{"value":"20260931"}],"metricValues":[{"value":"4"}]}])"), 0, 0},
        {"a date of the wrong type",
         report(R"([{"dimensionValues":[{"value":20260928}],"metricValues":[{"value":"4"}]}])"), 0, 0},
        {"no dimension", report(R"([{"dimensionValues":[],"metricValues":[{"value":"4"}]}])"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpendSummary summary = summaryOf(c.body);
        EXPECT_EQ(summary.todayValue, c.users);
        EXPECT_EQ(summary.daily.back().metrics->at("sessions"), c.sessions);
    }
}

TEST_F(GoogleAnalyticsFetch, figuresTooLargeToAddUpAreRefused) {
    const char* const huge =
        R"([{"dimensionValues":[{"value":"20260928"}],"metricValues":[{"value":1e308},{"value":1e308}]},)"
        R"({"dimensionValues":[{"value":"20260927"}],"metricValues":[{"value":1e308},{"value":1e308}]}])";
    const char* const hugeSeconds =
        R"([{"dimensionValues":[{"value":"20260928"}],"metricValues":[{"value":1},{"value":1e200},{"value":1e200}]}])";
    for (const std::string& body : {report(huge), report(hugeSeconds, R"([{"name":"activeUsers"},{"name":"sessions"},)"
                                                                      R"({"name":"averageSessionDuration"}])")}) {
        http->always(tokenAddress, tokenReply("ya29.standing"));
        http->enqueueFor(reportAddress, Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, std::string(detail::tooLargeToRead)));
    }
}

TEST_F(GoogleAnalyticsFetch, daysFollowTheUsersZone) {
    const TimeZone::ScopedOverride tokyo{"Asia/Tokyo"};
    // 23:30 UTC on the 27th is already the 28th in Tokyo; the report's 20260928 is that day.
    context.now = dateAt("2026-09-27T23:30:00Z");
    const SpendSummary summary =
        summaryOf(report(R"([{"dimensionValues":[{"value":"20260928"}],"metricValues":[{"value":"8"}]}])"));
    EXPECT_EQ(summary.todayValue, 8);
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-09-28T00:00:00+09:00"));
}

TEST(GoogleAnalyticsConcurrency, eightAccountsShareTheTokenEndpointWhileOneIsDiscarded) {
    const TimeZone::ScopedOverride zone{"UTC"};
    const auto http = std::make_shared<test::ScriptedHTTP>();
    http->always(tokenAddress, tokenReply("ya29.shared"));
    http->always("https://analyticsdata.googleapis.com/", Reply::json(report("[]")));
    const Date now = dateAt("2026-09-28T10:00:00Z");
    const std::string pem = examplePEM();

    constexpr int accounts = 8;
    constexpr int rounds = 4;
    std::vector<FetchContext> contexts;
    for (int n = 0; n < accounts; ++n) {
        FetchContext context =
            test::providerContext(GoogleAnalyticsDescriptor::descriptor(), http, now,
                                  keyFile(pem, "reader" + std::to_string(n) + "@x.iam"), "123456789");
        context.accountID = *UUID::fromString("00000000-0000-4000-8000-00000000000" + std::to_string(n));
        GoogleServiceAccount::discardToken(context.accountID);
        contexts.push_back(std::move(context));
    }
    std::atomic<int> failures = 0;
    std::atomic<bool> fetching = true;
    {
        std::vector<std::jthread> threads;
        for (const FetchContext& context : contexts) {
            threads.emplace_back([&context, &failures] {
                for (int round = 0; round < rounds; ++round) {
                    try {
                        if (GoogleAnalyticsStrategy().fetch(context).used != 0) {
                            ++failures;
                        }
                    } catch (...) {
                        ++failures;
                    }
                }
            });
        }
        std::jthread discarder([&] {
            while (fetching) {
                GoogleServiceAccount::discardToken(contexts[0].accountID);
                std::this_thread::yield();
            }
        });
        for (int n = 0; n < accounts; ++n) {
            threads[static_cast<std::size_t>(n)].join();
        }
        fetching = false;
    }
    EXPECT_EQ(failures, 0);
    // Every account but the discarded one exchanged exactly once.
    std::map<std::string, int> exchanges;
    for (const test::RecordedRequest& request : http->requests()) {
        if (request.url() == tokenAddress) {
            const std::string claims = base64URLDecoded(assertionParts(request.bodyText())[1]);
            ++exchanges[nlohmann::json::parse(claims)["iss"].get<std::string>()];
        }
    }
    for (int n = 1; n < accounts; ++n) {
        EXPECT_EQ(exchanges["reader" + std::to_string(n) + "@x.iam"], 1) << n;
    }
    EXPECT_GE(exchanges["reader0@x.iam"], 1);
    for (const FetchContext& context : contexts) {
        GoogleServiceAccount::discardToken(context.accountID);
    }
}

} // namespace
} // namespace tw
