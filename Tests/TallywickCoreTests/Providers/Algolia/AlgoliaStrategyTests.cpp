// Algolia: the literal statistics path, UTC stamps for a local window, billed requests matched to
// their Query Suggestions share by the exact millisecond, and days on the local calendar.
#include "Foundation/Numeric.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/Algolia/AlgoliaDescriptor.hpp"
#include "Providers/Algolia/AlgoliaStrategy.hpp"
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

// Exercises AlgoliaStrategy on two levels. The AlgoliaFetch tests run a complete fetch against a
// scripted client and inspect the request, the snapshot or the error. The AlgoliaUsage tests skip
// HTTP and hand a reply body to the static functions usage and series. In the fixture, a test
// first adjusts context, then calls answer to install a client with one reply, and then calls
// fetch or failure, both of which read whatever context holds at that moment.
const std::string provider = "Algolia";
const std::string statisticsPath = "/1/usage/total_search_requests,querysuggestions_total_search_requests,records";

// Wraps a body as a plain 200 response for the tests that call usage directly, with no client or
// request involved.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// The start is an exact instant and not a calendar date, so a day in another zone must be written
// with its own midnight, such as 2026-09-18T00:00:00+09:00 for Tokyo.
DailySpend day(const char* start, double value) {
    return DailySpend{dateAt(start), value, 0, std::nullopt};
}

// The service's time form: milliseconds since 1970, as a JSON integer.
std::string ms(const char* instant, int64_t offset = 0) {
    // The seconds become a whole number before printing, because std::to_string on a double would
    // add decimals. The offset shifts the result by single milliseconds, which is how the tests
    // build a time that only just fails to match.
    return std::to_string(truncInt64(dateAt(instant).timeIntervalSince1970() * 1000) + offset);
}

// Both texts go into the JSON unquoted, so the caller chooses the type: 100 gives a number, while
// text that brings its own quotation marks gives a string.
std::string point(const std::string& t, const std::string& v) {
    return R"({"t":)" + t + R"(,"v":)" + v + "}";
}

class AlgoliaFetch : public ::testing::Test {
protected:
    // Days are cut on the local calendar, so without this override the expected days would depend
    // on the machine's zone. It is declared first, so it is in force while the other members are
    // built and is the last to be destroyed.
    const TimeZone::ScopedOverride zone{"UTC"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-09-18T12:00:00Z");
    // Members are initialised in declaration order, so http and now must stay above this one. The
    // blanks around the key and the application ID are deliberate: the header check below expects
    // both without them.
    FetchContext context =
        test::providerContext(AlgoliaDescriptor::descriptor(), http, now, " algolia-key\n", "\tAPPID12345 ");

    // The client is replaced in the fixture and in context together. If only one were changed, the
    // strategy would talk to one client while the test inspected another. Starting afresh also
    // means that lastRequest can only be about the latest answer.
    void answer(Reply reply) {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        http->enqueue(std::move(reply));
    }
    // A temporary strategy is built for each fetch, so nothing it holds can carry over from one
    // table row to the next.
    UsageSnapshot fetch() const { return AlgoliaStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

TEST_F(AlgoliaFetch, readsBilledSearchRequestsAndRecords) {
    // Three days count today as the last one, so with now on the 18th the window opens at midnight
    // on the 16th, as the startDate below shows.
    context.windowDays = 3;
    answer(Reply::json(test::providerFixture("Algolia", "usage.json")));
    const UsageSnapshot snapshot = fetch();

    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    // The commas belong to the path as written; only the query is encoded.
    EXPECT_EQ(sent.request.url.percentEncodedPath(), statisticsPath);
    EXPECT_EQ(test::addressOf(sent), "https://usage.algolia.com" + statisticsPath);
    // The encoded and the decoded form are both checked. The colons of the stamps must be sent as
    // %3A in the query, while the commas in the path stay as they are.
    EXPECT_EQ(sent.url(), "https://usage.algolia.com" + statisticsPath +
                              "?startDate=2026-09-16T00%3A00%3A00Z&endDate=2026-09-18T12%3A00%3A00Z&granularity=daily");
    EXPECT_EQ(test::queryOf(sent), (std::vector<URLQueryItem>{{"startDate", "2026-09-16T00:00:00Z"},
                                                              {"endDate", "2026-09-18T12:00:00Z"},
                                                              {"granularity", "daily"}}));
    // The complete header map is compared, so a header added to the request fails here until it is
    // listed.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"X-Algolia-API-Key", "algolia-key"},
                                                                        {"X-Algolia-Application-Id", "APPID12345"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_EQ(sent.allowedHosts, AlgoliaDescriptor::descriptor().allowedHosts);

    // 16th: 500 less its 50; 17th: 300 (the suggestions entry is a millisecond off) plus 40 given as
    // text; 18th: 90 less 30, the later of two suggestions entries of the same time. The 10th lies
    // before the window; entries without "t" or "v" are left out.
    EXPECT_EQ(snapshot.spendSummary,
              context.windowSummary(SpendSummary(
                  UsageUnit::requests, 60, 0, 850, 0, 3, std::nullopt, "Volume",
                  {day("2026-09-16T00:00:00Z", 450), day("2026-09-17T00:00:00Z", 340), day("2026-09-18T00:00:00Z", 60)},
                  "Algolia's usage API, search requests less the Query Suggestions share", false, false, false, true,
                  "USD")));
    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"records", "Records", 1300, std::nullopt,
                                                                UsageUnit::requests, std::nullopt}}));
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "APPID12345", std::nullopt}));
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::algolia);
    // The sum of the three days in the summary: 450 + 340 + 60.
    EXPECT_EQ(snapshot.used, 850);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "algolia.search-requests");
}

TEST(AlgoliaUsage, querySuggestionsAreMatchedByTheExactTime) {
    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-09-18T12:00:00Z");
    const std::string noon = ms("2026-09-18T12:00:00Z");
    struct Row {
        const char* name;
        std::string totals;
        std::string suggestions;
        double today;
    };
    // Each total is reduced on its own before adding up. With totals 100 and 50 and one share of
    // 30 at noon, the result is 70 + 20 = 90. Two shares at noon do not add up: the later 5
    // replaces the 30, which gives 95 and not 65. A result below zero is raised to 0, so 10 less
    // 30 counts as 0.
    const Row rows[] = {
        {"the same time is subtracted", point(noon, "100"), point(noon, "30"), 70},
        {"the same time written as text", point(noon, "100"), point('"' + noon + '"', "30"), 70},
        {"a millisecond off is not", point(noon, "100"), point(ms("2026-09-18T12:00:00Z", 1), "30"), 100},
        {"the same day but another time is not", point(noon, "100"), point(ms("2026-09-18T00:00:00Z"), "30"), 100},
        {"a larger share gives 0, never less", point(noon, "10"), point(noon, "30"), 0},
        {"a share without its total does nothing", point(ms("2026-09-18T06:00:00Z"), "10"), point(noon, "30"), 10},
        {"a later share of the same time replaces the earlier", point(noon, "100"),
         point(noon, "30") + "," + point(noon, "5"), 95},
        {"one share serves every total of its time", point(noon, "100") + "," + point(noon, "50"), point(noon, "30"),
         90},
        {"a negative total counts 0", point(noon, "-5"), "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string body = R"({"total_search_requests":[)" + row.totals +
                                 R"(],"querysuggestions_total_search_requests":[)" + row.suggestions + "]}";
        // A window of one day holds today alone, so the same expected number serves for todayValue
        // and windowValue.
        const AlgoliaStrategy::Usage usage = AlgoliaStrategy::usage(reply(body), 1, now, calendar);
        EXPECT_EQ(usage.summary.todayValue, row.today);
        EXPECT_EQ(usage.summary.windowValue, row.today);
    }
}

TEST(AlgoliaUsage, seriesAndRecordsReadLeniently) {
    using Point = AlgoliaStrategy::Point;
    struct Row {
        const char* name;
        const char* body;
        std::vector<Point> expected;
    };
    // There are two degrees of leniency. An object without a readable "t" or "v" is dropped alone,
    // but a single element that is not an object, like the 7, discards the whole list, the good
    // entry included. The oversized number is written as text because nlohmann::json::parse throws
    // on a bare 1e999, and series would never see it.
    const Row rows[] = {
        {"numbers and numeric text",
         R"({"records":[{"t":1000,"v":5},{"t":"2000","v":"6.5"}]})",
         {{1000, 5}, {2000, 6.5}}},
        {"unreadable elements are left out",
         R"({"records":[{"t":1000},{"v":5},{"t":"x","v":1},{"t":3000,"v":null}]})",
         {}},
        {"a list holding a non-object is no list", R"({"records":[{"t":1000,"v":5},7]})", {}},
        {"an object is no list", R"({"records":{"t":1000,"v":5}})", {}},
        {"a missing key", R"({})", {}},
        {"text beyond a double is no number", R"({"records":[{"t":1000,"v":"1e999"}]})", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const nlohmann::json root = nlohmann::json::parse(row.body);
        EXPECT_EQ(AlgoliaStrategy::series(root, "records"), row.expected);
    }

    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-09-18T12:00:00Z");
    const auto records = [&](const char* body) {
        return AlgoliaStrategy::usage(reply(body), 7, now, calendar).records;
    };
    // Records are a level and not a flow: 10, 20 and "30" give 30, not the sum of 60. In the next
    // line the unreadable last entry is passed over, and the 10 before it is used.
    EXPECT_EQ(records(R"({"records":[{"t":1,"v":10},{"t":2,"v":20},{"t":3,"v":"30"}]})"), 30);
    EXPECT_EQ(records(R"({"records":[{"t":1,"v":10},{"t":2,"v":"n/a"}]})"), 10);
    // An empty list gives no value instead of 0, so having no reading stays distinct from having
    // no records.
    EXPECT_EQ(records(R"({"records":[]})"), std::nullopt);
    EXPECT_EQ(records(R"({})"), std::nullopt);

    // No statistic at all: a zero for each day and no records window.
    const AlgoliaStrategy::Usage empty = AlgoliaStrategy::usage(reply("{}"), 7, now, calendar);
    // The size is asserted first because front and back are undefined on an empty vector. Seven
    // days ending on the 18th begin on the 12th.
    ASSERT_EQ(empty.summary.daily.size(), 7u);
    EXPECT_EQ(empty.summary.daily.front(), day("2026-09-12T00:00:00Z", 0));
    EXPECT_EQ(empty.summary.daily.back(), day("2026-09-18T00:00:00Z", 0));
    EXPECT_EQ(empty.summary.windowValue, 0);
}

// One body serves all the rows: entries outside a row's window are ignored, so the March entries
// do not count in September. The values 1, 2, 4 and 8 have a different sum for each combination,
// so a 12 can only be the two September entries.
TEST_F(AlgoliaFetch, stampsAreUTCAndDaysAreLocal) {
    struct Row {
        const char* zone;
        const char* now;
        int64_t windowDays;
        const char* startDate;
        const char* endDate;
        std::vector<DailySpend> daily;
    };
    // Entries at 00:30 and 23:30 UTC on 29 March, and at 23:30 UTC on 17 and 00:30 UTC on 18 September.
    const std::string body = R"({"total_search_requests":[)" + point(ms("2026-03-29T00:30:00Z"), "1") + "," +
                             point(ms("2026-03-29T23:30:00Z"), "2") + "," + point(ms("2026-09-17T23:30:00Z"), "4") +
                             "," + point(ms("2026-09-18T00:30:00Z"), "8") + "]}";
    // In Tokyo 23:30 UTC on the 17th is 08:30 on the 18th, so 4 and 8 both land on the 18th. In
    // Los Angeles now is still 19:00 on the 17th, which makes the 17th the last day. In the first
    // London row the 30th starts at 23:00 UTC on the 29th, because the clocks went forward that
    // morning. The last row shows that a window of 0 days is read as one day, today.
    const Row rows[] = {
        // East of UTC the first local midnight is the previous day in UTC; the end is now itself.
        {"Asia/Tokyo",
         "2026-09-18T03:00:00Z",
         2,
         "2026-09-16T15:00:00Z",
         "2026-09-18T03:00:00Z",
         {day("2026-09-17T00:00:00+09:00", 0), day("2026-09-18T00:00:00+09:00", 12)}},
        // West of UTC both entries belong to the local 17th.
        {"America/Los_Angeles",
         "2026-09-18T02:00:00Z",
         2,
         "2026-09-16T07:00:00Z",
         "2026-09-18T02:00:00Z",
         {day("2026-09-16T00:00:00-07:00", 0), day("2026-09-17T00:00:00-07:00", 12)}},
        // After the spring change, 23:30 UTC is already the local 30th.
        {"Europe/London",
         "2026-03-30T12:00:00+01:00",
         3,
         "2026-03-28T00:00:00Z",
         "2026-03-30T11:00:00Z",
         {day("2026-03-28T00:00:00Z", 0), day("2026-03-29T00:00:00Z", 1), day("2026-03-29T23:00:00Z", 2)}},
        {"Europe/London",
         "2026-09-18T12:00:00+01:00",
         0,
         "2026-09-17T23:00:00Z",
         "2026-09-18T11:00:00Z",
         {day("2026-09-17T23:00:00Z", 12)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now);
        // Replaces the fixture's UTC for this iteration only. It must be in place before the
        // fetch, which works out the local midnights and sorts the entries into days.
        const TimeZone::ScopedOverride local(row.zone);
        context.now = dateAt(row.now);
        context.windowDays = row.windowDays;
        answer(Reply::json(body));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::queryOf(http->lastRequest()),
                  (std::vector<URLQueryItem>{
                      {"startDate", row.startDate}, {"endDate", row.endDate}, {"granularity", "daily"}}));
        EXPECT_EQ(snapshot.spendSummary->daily, row.daily);
        EXPECT_EQ(snapshot.spendSummary->todayValue, row.daily.back().value);
    }
}

TEST_F(AlgoliaFetch, hugeNumbersAndOverflow) {
    // A time no calendar can hold belongs to no day; a huge but finite count is kept.
    answer(Reply::json(R"({"total_search_requests":[{"t":1e300,"v":5},{"t":-1e300,"v":5},)" +
                       point(ms("2026-09-18T06:00:00Z"), R"("1e300")") + "]}"));
    EXPECT_EQ(fetch().used, 1e300);

    // Both counts are finite doubles, but their sum of 3.4e308 is beyond the largest double, about
    // 1.8e308. The overflow must end in an error and not in a snapshot showing infinity.
    answer(Reply::json(R"({"total_search_requests":[)" + point(ms("2026-09-18T06:00:00Z"), "1.7e308") + "," +
                       point(ms("2026-09-18T07:00:00Z"), "1.7e308") + "]}"));
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the figures were too large to read"));
}

TEST_F(AlgoliaFetch, unsuccessfulRepliesAndUnreadableBodies) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        answer(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    auto bodies = test::unreadableBodies();
    // These two are valid JSON, unlike a body that cannot be parsed at all, yet they must give the
    // same message, because the strategy needs an object at the top level.
    bodies.insert(bodies.end(), {{"an array", R"([{"t":1,"v":2}])"}, {"a string", R"("usage")"}});
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
}

TEST_F(AlgoliaFetch, bothValuesAreCheckedBeforeAnythingIsSent) {
    const ProviderError noKey = ProviderError::missingCredentials(provider, "Paste an Algolia Usage API key.");
    const ProviderError noApplication =
        ProviderError::missingCredentials(provider, "Add the Application ID that goes with this key.");
    struct Row {
        std::optional<std::string> key;
        std::optional<std::string> application;
        ProviderError expected;
    };
    // The key is checked before the application ID, so a row that lacks both expects the complaint
    // about the key. Values made only of blanks and line breaks count as missing.
    const Row rows[] = {
        {std::nullopt, std::nullopt, noKey},  {" \n", "APPID", noKey},         {std::nullopt, "APPID", noKey},
        {"key", std::nullopt, noApplication}, {"key", " \t\n", noApplication},
    };
    for (const Row& row : rows) {
        context.secret = row.key;
        context.secondarySecret = row.application;
        EXPECT_EQ(failure(), row.expected);
    }
    // The client is still the one the fixture started with, as answer has not been called, so this
    // single count covers all the rows above.
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "key";
    context.secondarySecret = "APPID";
    // A timeout leaves the strategy as an HTTPAPIError and is not turned into a ProviderError,
    // which is why failure is not used here.
    answer(Reply::error(HTTPAPIError::timedOut()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
