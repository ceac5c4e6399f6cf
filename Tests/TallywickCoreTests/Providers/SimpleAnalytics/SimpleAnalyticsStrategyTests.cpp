// Simple Analytics: the hostname read from a name, an address or a dashboard address, the one Stats
// API request, and the daily histogram it returns.
#include "Foundation/TimeZone.hpp"
#include "Providers/SimpleAnalytics/SimpleAnalyticsDescriptor.hpp"
#include "Providers/SimpleAnalytics/SimpleAnalyticsStrategy.hpp"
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

// Every status but 200 fails; a 404 like any other status that is not a refusal of the key.
std::vector<test::StatusCase> statusCases(Date now) {
    // The shared rows carry the provider's name into their expected errors, and the Simple
    // Analytics 404 row is added to that copy for this provider alone.
    std::vector<test::StatusCase> cases = test::statusCases("Simple Analytics", now);
    cases.push_back(
        {"404", Reply::status(404, "Not Found"), ProviderError::apiError("Simple Analytics", 404, "Not Found")});
    return cases;
}

// Items are compared in order, so this list also fixes the order in which the query is built. The
// end is always the 28th, the Los Angeles date of `now`, although the UTC date is already the
// 29th. The window counts both ends: 30 days ending on 2026-09-28 start on 2026-08-30.
std::vector<URLQueryItem> query(const std::string& start) {
    return {{"version", "6"},    {"fields", "histogram,pageviews,visitors"},
            {"start", start},    {"end", "2026-09-28"},
            {"timezone", "UTC"}, {"info", "false"}};
}

// Entries are raw JSON text, with the commas between them supplied by the caller. An empty string
// gives an empty array, which is a valid answer with no figures.
std::string histogram(const std::string& entries) {
    return R"({"ok":true,"histogram":[)" + entries + "]}";
}

// Holds one scripted transport and one context pointing at it. Members are initialised in
// declaration order, so `context` has to stay below `http` and `now`, which it is built from.
class SimpleAnalyticsFetch : public ::testing::Test {
protected:
    // The summary is given no calendar, yet the tests expect days that start at midnight -07:00.
    // They depend on this zone being in force for the whole test.
    const TimeZone::ScopedOverride zone{"America/Los_Angeles"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    // Eight in the evening in Los Angeles is 03:00 UTC on the 29th, so taking "today" from the UTC
    // date would shift every expected day by one.
    Date now = dateAt("2026-09-28T20:00:00-07:00");
    // The padding around both credentials and the capitals in the website are deliberate: the
    // tests that keep these defaults also check that they are cleaned up before use.
    FetchContext context =
        test::providerContext(SimpleAnalyticsDescriptor::descriptor(), http, now, " sa_key\n", "  Example.COM \n");

    // Each call makes a new strategy, so nothing is carried from one fetch to the next except what
    // is in `context` and the queue in `http`.
    UsageSnapshot fetch() const { return SimpleAnalyticsStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // Goes straight to the parsing step with a 200 response and a fixed window of 30 days, so no
    // reply has to be queued.
    SpendSummary summaryOf(const std::string& body) const {
        return SimpleAnalyticsStrategy::summarize(HTTPResponse(200, {}, {body.begin(), body.end()}), now, 30);
    }
    // Gives a loop an empty queue and a request count of zero. Both pointers must change together,
    // or replies would be queued on the new transport while the fetch still used the old one.
    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
};

TEST_F(SimpleAnalyticsFetch, oneRequestForTheWebsitesHistogram) {
    http->enqueue(Reply::json(test::providerFixture("SimpleAnalytics", "stats.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "GET");
    // Trimmed and lower-cased.
    EXPECT_EQ(test::addressOf(request), "https://simpleanalytics.com/example.com.json");
    EXPECT_EQ(test::queryOf(request), query("2026-08-30"));
    // The whole map is compared, so an extra header fails the test as well as a missing one. The
    // key arrives without the space and line break it has in the context.
    EXPECT_EQ(request.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"}, {"Api-Key", "sa_key"}}));
    EXPECT_FALSE(request.request.body.has_value());
    EXPECT_EQ(request.request.timeout, 30);
    EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"simpleanalytics.com"});

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    // Stops the test on a wrong size, because the lines below index into the list.
    ASSERT_EQ(summary.daily.size(), 30u);
    // The first number is the day's visitors and becomes its value; page views are kept only as a
    // metric. Index i is i days after the 30th of August, so 28 is the 27th of September.
    EXPECT_EQ(summary.daily.front(), (DailySpend{dateAt("2026-08-30T00:00:00-07:00"), 4, 0, {{{"pageviews", 10}}}}));
    // A day with nothing to report still has its own entry, with an explicit 0 for page views, so
    // the indexes stay aligned with the dates.
    EXPECT_EQ(summary.daily[1], (DailySpend{dateAt("2026-08-31T00:00:00-07:00"), 0, 0, {{{"pageviews", 0}}}}));
    EXPECT_EQ(summary.daily[28], (DailySpend{dateAt("2026-09-27T00:00:00-07:00"), 12, 0, {{{"pageviews", 30}}}}));
    // A date with a time counts on its date; entries of one day add up; unreadable figures add 0.
    EXPECT_EQ(summary.daily.back(), (DailySpend{dateAt("2026-09-28T00:00:00-07:00"), 5, 0, {{{"pageviews", 11}}}}));
    EXPECT_EQ(summary.todayValue, 5);
    // The window is the sum of the daily visitors: 4 + 12 + 5 = 21. The page views below add up
    // the same way: 10 + 30 + 11 = 51.
    EXPECT_EQ(summary.windowValue, 21);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.metrics,
              (std::vector<SpendMetric>{{"pageviews", "Page views", 51, SpendMetric::Kind::count, std::nullopt}}));
    EXPECT_EQ(summary.source, "Simple Analytics' Stats API, daily unique visitors");
    EXPECT_EQ(summary.unit, UsageUnit::visitors);
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.topLabel || summary.isEstimate || summary.isApproximate || summary.reportsTokens);

    EXPECT_EQ(snapshot.providerID, ProviderID::simpleAnalytics);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    // The headline figure is today's visitors, not the window's 21.
    EXPECT_EQ(snapshot.used, 5);
    EXPECT_EQ(snapshot.sourceLabel, "simple-analytics.stats");
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
}

TEST_F(SimpleAnalyticsFetch, aLongerWindowAsksForMoreDays) {
    // With today included, 45 days reach back 44: 17 days from the 15th to the 31st of August and
    // 28 in September.
    context.windowDays = 45;
    http->enqueue(Reply::json(histogram("")));
    // The summary is taken out by value because the snapshot it belongs to is a temporary that
    // ends with this statement.
    const SpendSummary summary = *fetch().spendSummary;
    EXPECT_EQ(test::queryOf(http->lastRequest()), query("2026-08-15"));
    EXPECT_EQ(summary.daily.size(), 45u);
    EXPECT_EQ(summary.windowDays, 45);
}

// `hostname` is static and works on text alone, so this needs neither the fixture's zone nor its
// transport.
TEST(SimpleAnalyticsHostname, fromANameAnAddressOrADashboardAddress) {
    struct Row {
        const char* text;
        std::optional<std::string> expected;
    };
    // An ordinary address loses its scheme, port, path, query and fragment but keeps its "www". In
    // "exa?mple.com" the part before the question mark is "exa", which has no dot and gives
    // nothing, just like "example". A website named in a dashboard path is held to a stricter
    // form: a port, a user part or an encoded slash gives nothing.
    const Row rows[] = {
        {"example.com", "example.com"},
        {"  Example.COM \n", "example.com"},
        {"example.com/blog/post", "example.com"},
        {"https://example.com/blog/post?x=1#top", "example.com"},
        {"http://www.example.com:8080/page", "www.example.com"},
        {"ftp://files.example.org/x", "files.example.org"},
        // The service's own hosts: the website is the first path component.
        {"https://dashboard.simpleanalytics.com/example.com", "example.com"},
        {"https://dashboard.simpleanalytics.com/Example.com/overview?period=month", "example.com"},
        {"dashboard.simpleanalytics.com/example.com", "example.com"},
        {"https://simpleanalytics.com/example.com", "example.com"},
        {"https://simpleanalytics.com", "simpleanalytics.com"},
        {"https://simpleanalytics.com/", "simpleanalytics.com"},
        {"https://dashboard.simpleanalytics.com/example.com:8080", std::nullopt},
        {"https://dashboard.simpleanalytics.com/user@example.com", std::nullopt},
        {"https://dashboard.simpleanalytics.com/account", std::nullopt},
        {"https://dashboard.simpleanalytics.com/a%2Fb.com", std::nullopt},
        // Only real subdomains are the service's own.
        {"https://evilsimpleanalytics.com/example.com", "evilsimpleanalytics.com"},
        // Nothing usable.
        {"localhost", std::nullopt},
        {"example", std::nullopt},
        {"https://", std::nullopt},
        {"bücher.de", std::nullopt},
        {"exa mple.com", std::nullopt},
        {"exa?mple.com", std::nullopt},
        {"exa#mple.com", std::nullopt},
        {"example.com#top", "example.com"},
        {"a&b.com", "a&b.com"},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SimpleAnalyticsStrategy::hostname(row.text), row.expected);
    }
}

TEST_F(SimpleAnalyticsFetch, theHostnameIsOneEncodedPathSegment) {
    struct Row {
        const char* website;
        const char* path;
    };
    // A name that already holds an escape keeps it as it is: "%2F" does not become "%252F", nor a
    // slash that would split the path. A bare "&" is escaped, so "a&b.com" is sent as "a%26b.com".
    const Row rows[] = {
        {"exa%2Fmple.com", "/exa%2Fmple.com.json"}, {"a%3Fb.com", "/a%3Fb.com.json"}, {"a%23b.com", "/a%23b.com.json"},
        {"x%26y.com", "/x%26y.com.json"},           {"a&b.com", "/a%26b.com.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.website);
        reset();
        context.secondarySecret = row.website;
        http->enqueue(Reply::json(histogram("")));
        (void)fetch();
        const test::RecordedRequest request = http->lastRequest();
        EXPECT_EQ(request.request.url.host(), "simpleanalytics.com");
        // The encoded path is compared because a decoded one could not tell "%2F" from a real
        // slash.
        EXPECT_EQ(request.request.url.percentEncodedPath(), row.path);
        EXPECT_EQ(test::queryOf(request), query("2026-08-30"));
    }
}

TEST_F(SimpleAnalyticsFetch, anAnswerThatSaysItFailed) {
    struct Row {
        const char* body;
        std::optional<ProviderError> expected; // absent: read as a success
    };
    // Only the JSON boolean false marks a failure; the text "false", the number 0 and a missing
    // "ok" do not. The error keeps status 200, and its message is filled only when "error" is
    // text. A missing histogram reads as an empty one.
    const Row rows[] = {
        {R"({"ok":false,"error":"You don't have access to this website"})",
         ProviderError::apiError("Simple Analytics", 200, "You don't have access to this website")},
        {R"({"ok":false,"error":42})", ProviderError::apiError("Simple Analytics", 200, std::nullopt)},
        {R"({"ok":false})", ProviderError::apiError("Simple Analytics", 200, std::nullopt)},
        {R"({"ok":"false","histogram":[]})", std::nullopt},
        {R"({"ok":0,"histogram":[]})", std::nullopt},
        {R"({"histogram":[]})", std::nullopt},
        {R"({"ok":true})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        reset();
        http->enqueue(Reply::json(row.body));
        if (row.expected) {
            EXPECT_EQ(failure(), *row.expected);
        } else {
            EXPECT_EQ(fetch().used, 0);
        }
    }
}

TEST_F(SimpleAnalyticsFetch, whichEntriesAreRead) {
    struct Row {
        const char* name;
        // A whole body rather than entries, since some rows need a histogram that is malformed
        // itself.
        std::string body;
        double today;
        double pageViews;
    };
    // In the second row the valid entry with 3 visitors is lost too, because the stray 4 discards
    // the whole list. A bad field inside an object costs only that field.
    const Row rows[] = {
        {"a histogram of another type", R"({"histogram":{"date":"2026-09-28","visitors":3}})", 0, 0},
        {"one entry that is not an object voids all", R"({"histogram":[{"date":"2026-09-28","visitors":3}, 4]})", 0, 0},
        {"a date that is no day", histogram(R"({"date":"Sep 28","visitors":3})"), 0, 0},
        {"text of digits counts, objects count 0",
         histogram(R"({"date":"2026-09-28","visitors":"3","pageviews":{"n":1}})"), 3, 0},
        {"booleans read as 1 and 0", histogram(R"({"date":"2026-09-28","visitors":true,"pageviews":false})"), 1, 0},
        {"large but finite figures are kept", histogram(R"({"date":"2026-09-28","visitors":1e300,"pageviews":2})"),
         1e300, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = summaryOf(row.body);
        ASSERT_EQ(summary.daily.size(), 30u);
        EXPECT_EQ(summary.todayValue, row.today);
        EXPECT_EQ(summary.daily.back().metrics->at("pageviews"), row.pageViews);
    }

    const ProviderError notObject =
        ProviderError::parseFailed("Simple Analytics", "the response was not a JSON object");
    // These two are valid JSON but not objects, and they must fail with the same error as bodies
    // that cannot be parsed.
    std::vector<std::string> bodies{"[]", R"("ok")"};
    for (const auto& [name, body] : test::unreadableBodies()) {
        bodies.push_back(body);
    }
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), notObject);
    }

    // Sums that overflow are refused rather than shown or stored as infinite.
    reset();
    // Each figure fits in a double, whose limit is about 1.8e308, but their sum does not. The
    // entries are on different days, so every day is finite and only the window's page views
    // overflow.
    http->enqueue(Reply::json(histogram(R"({"date":"2026-09-28","visitors":1,"pageviews":1.7e308},
        {"date":"2026-09-27","visitors":1,"pageviews":1.7e308})")));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Simple Analytics", "the figures were too large to read"));
}

TEST_F(SimpleAnalyticsFetch, everyStatusButOKFails) {
    for (const test::StatusCase& row : statusCases(now)) {
        SCOPED_TRACE(row.name);
        // There is no reset here: each fetch uses up the one reply queued for its row, which
        // leaves the queue empty for the next.
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }
}

TEST_F(SimpleAnalyticsFetch, credentialsAreCheckedBeforeAnyRequest) {
    const ProviderError noKey =
        ProviderError::missingCredentials("Simple Analytics", "Paste a Simple Analytics API key.");
    const ProviderError noWebsite =
        ProviderError::missingCredentials("Simple Analytics", "Enter the website's hostname, like example.com.");
    struct Row {
        std::optional<std::string> key;
        std::optional<std::string> website;
        ProviderError expected;
    };
    const Row rows[] = {
        {std::nullopt, "example.com", noKey},
        {"\t ", "example.com", noKey},
        {"sa_key", std::nullopt, noWebsite},
        {"sa_key", "  ", noWebsite},
        {"sa_key", "mysite", noWebsite},
        {"sa_key", "https://dashboard.simpleanalytics.com/example.com:8080", noWebsite},
    };
    // No replies are queued, and the count after the loop covers all rows together, so a request
    // from a single row would show.
    for (const Row& row : rows) {
        context.secret = row.key;
        context.secondarySecret = row.website;
        EXPECT_EQ(failure(), row.expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);

    // The loop leaves its last unusable website in the context, so both credentials are set again
    // to let the fetch reach the transport.
    context.secret = "sa_key";
    context.secondarySecret = "example.com";
    http->enqueue(Reply::error(HTTPAPIError::transport("connection reset")));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
