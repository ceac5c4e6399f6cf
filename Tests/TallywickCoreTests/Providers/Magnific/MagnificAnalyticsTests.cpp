// Magnific's credit usage: the key checks, the 30 local days asked for, the status mapping, strict
// reading of the answer and the summary by day and by tool.
#include "Providers/Magnific/MagnificAnalyticsStrategy.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/Magnific/MagnificTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// A bucket of one day, as the API sends it.
std::string bucket(std::string_view date, std::string_view consumptions) {
    // Both arguments go in as they are: consumptions is a run of JSON objects joined by commas,
    // and the date can be any text, which lets a test send one that does not read.
    return R"({"date":")" + std::string(date) + R"(","consumptions":[)" + std::string(consumptions) + "]}";
}

// Joins ready-made buckets into a full answer. Entries are not checked, so a test can also pass a
// handwritten bucket, for instance one without a date.
std::string usage(std::initializer_list<std::string> buckets) {
    std::string body = R"({"data":[)";
    bool first = true;
    for (const std::string& entry : buckets) {
        body += (first ? "" : ",") + entry;
        first = false;
    }
    return body + "]}";
}

// Runs the analytics strategy in a fixed zone at a fixed time. London is on UTC in early March, so
// local and UTC days agree unless a test sets another zone. The key has blanks around it so that
// trimming shows in the request headers.
class MagnificAnalytics : public test::StrategyFetch<MagnificAnalyticsStrategy> {
protected:
    MagnificAnalytics()
        : StrategyFetch("Europe/London", dateAt("2025-03-10T14:00:00Z"), MagnificDescriptor::descriptor(),
                        "  mg_key\n") {}
};

// Tells apart three kinds of stored text: nothing usable, a sign-in grant saved as JSON, and a
// real key. A grant must not be sent as if it were a key, and its message tells the user how to
// get consumption data.
TEST_F(MagnificAnalytics, keysAreCheckedBeforeAnyRequest) {
    const ProviderError noKey = ProviderError::missingCredentials(
        "Magnific", "Paste a Magnific API key, or click Connect for the balance only.");
    const ProviderError signInOnly = ProviderError::missingCredentials(
        "Magnific", "This account was set up with a sign-in only. Paste an API key to read consumption, or remove "
                    "and re-add it.");
    const struct {
        const char* name;
        std::optional<std::string> key;
        ProviderError expected;
    } refused[] = {
        {"no key", std::nullopt, noKey},
        {"empty", "", noKey},
        {"blanks and line breaks", " \n\t \r\n", noKey},
        {"a stored grant", test::grantText(test::magnificGrant()), signInOnly},
        {"a grant with blanks around it", "\n  {\"clientID\":\"c\",\"accessToken\":\"a\"}  ", signInOnly},
    };
    // The client is not replaced between rows, so the single count after the loop proves that none
    // of the five keys led to a request.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        context.secret = c.key;
        EXPECT_EQ(failure(), c.expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);

    // Braces elsewhere, or a brace without the quoted member name, are an ordinary key.
    for (const char* key : {"mg_{key}", "{accessToken}", "key \"accessToken\" {"}) {
        SCOPED_TRACE(key);
        reset();
        // An empty object is a readable answer without usage, so the fetch succeeds and the test
        // can look at the header alone.
        http->enqueue(Reply::json("{}"));
        context.secret = key;
        (void)fetch();
        // The key must arrive unchanged, with its inner spaces, quotes and braces; only blanks at
        // the ends are trimmed.
        EXPECT_EQ(http->lastRequest().header("x-magnific-api-key"), key);
    }
}

// Both ends of the range are included. From 9 February to 10 March 2025 there are 20 days in
// February and 10 in March, 30 in all, so the start lies 29 calendar days before today.
TEST_F(MagnificAnalytics, asksForThirtyCalendarDaysEndingToday) {
    // The rows cover a change of year, the 23-hour and the 25-hour day in New York, and an evening
    // in Los Angeles when UTC already has 1 April while the request must still end on 31 March.
    const struct {
        const char* zone;
        const char* now;
        const char* start;
        const char* end;
    } cases[] = {
        {"Europe/London", "2025-03-10T14:00:00Z", "2025-02-09", "2025-03-10"},
        {"Europe/London", "2025-01-01T00:30:00Z", "2024-12-03", "2025-01-01"},
        // Just after midnight, after the clocks went forward: 29 steps of 86,400 s would land a day early.
        {"America/New_York", "2025-03-10T00:30:00-04:00", "2025-02-09", "2025-03-10"},
        {"America/New_York", "2025-11-03T00:30:00-05:00", "2025-10-05", "2025-11-03"},
        // Late in the evening west of UTC is already tomorrow in UTC; the local day counts.
        {"America/Los_Angeles", "2025-03-31T23:30:00-07:00", "2025-03-02", "2025-03-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.now);
        // The override is local to the loop body, so each row gets its own zone. It must be in
        // place before the fetch, which works out the local days.
        const TimeZone::ScopedOverride local(c.zone);
        reset();
        http->enqueue(Reply::json("{}"));
        context.now = dateAt(c.now);
        (void)fetch();
        const test::RecordedRequest request = http->lastRequest();
        // Comparing parsed JSON ignores spacing and member order, but a missing or additional
        // member would still fail.
        EXPECT_EQ(nlohmann::json::parse(request.bodyText()),
                  (nlohmann::json{{"granularity", "day"}, {"start_date", c.start}, {"end_date", c.end}}));
    }

    // Reads the request of the last row, which is still recorded because nothing resets the client
    // after the loop. Address, headers and timeout do not depend on the row, so one check is
    // enough.
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.url(), test::magnificUsage);
    // The whole header map is compared, so an additional header would fail here as well as a
    // missing one.
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                           {"Content-Type", "application/json"},
                                                                           {"x-magnific-api-key", "mg_key"}}))
        << "the key goes trimmed";
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.allowedHosts, MagnificDescriptor::descriptor().allowedHosts);
}

// Status 200 is the only one whose body is read as usage. The 201 row proves it: its "{}" would be
// a valid empty answer, yet it becomes an API error.
TEST_F(MagnificAnalytics, everyStatusButOKIsAFailure) {
    // A 403 is put down to the plan without looking at the body, so the same error is expected
    // although the reply speaks of a scope.
    const ProviderError plan =
        ProviderError::insufficientPermissions("Magnific", "the Analytics API needs a Business or Enterprise plan");
    // Retry-After 90 becomes a time, now plus 90 seconds or 14:01:30 UTC; without the header there
    // is no time. An empty body gives no detail, and a line break inside a body becomes a space in
    // the message.
    const struct {
        const char* name;
        Reply reply;
        ProviderError expected;
    } cases[] = {
        {"401", Reply::status(401, "{}"), ProviderError::invalidCredentials("Magnific")},
        {"403 names the plan, whatever the body says", Reply::status(403, "forbidden: scope"), plan},
        {"429 with Retry-After", Reply::status(429, "", {{"Retry-After", "90"}}),
         ProviderError::rateLimited("Magnific", now.addingTimeInterval(90))},
        {"429 without", Reply::status(429), ProviderError::rateLimited("Magnific", std::nullopt)},
        {"204", Reply::status(204), ProviderError::apiError("Magnific", 204, std::nullopt)},
        {"201 with a body", Reply::json("{}", 201), ProviderError::apiError("Magnific", 201, "{}")},
        {"404", Reply::status(404, "no such route"), ProviderError::apiError("Magnific", 404, "no such route")},
        {"500", Reply::status(500, "upstream\nfailed"), ProviderError::apiError("Magnific", 500, "upstream failed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        http->enqueue(c.reply);
        EXPECT_EQ(failure(), c.expected);
    }
    EXPECT_TRUE(ProviderError(plan).needsUserAction()) << "a plan without the API parks the account";

    reset();
    http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    // A timeout passes through as HTTPAPIError, so callers can tell a transport fault from an
    // answer by the service.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

// Unlike missing or null members, a member of the wrong type fails the whole answer, so a total is
// never built from the part that happened to read.
TEST_F(MagnificAnalytics, anAnswerOfTheWrongShapeIsUnreadable) {
    // The detail for a wrong type gives the path to the member, such as data, entry 0,
    // consumptions, entry 0, user_credits. A fractional number is reported by its value instead,
    // without a path.
    const struct {
        const char* name;
        std::string body;
        const char* detail;
    } cases[] = {
        {"fractional credits", usage({bucket("2025-03-10", R"({"tool":"upscaler","user_credits":1.5})")}),
         "Parsed JSON number <1.5> does not fit in Int."},
        {"credits in quotes", usage({bucket("2025-03-10", R"({"user_credits":"5"})")}),
         "unexpected type at data.Index 0.consumptions.Index 0.user_credits"},
        {"a tool that is a number", usage({bucket("2025-03-10", R"({"tool":7,"user_credits":5})")}),
         "unexpected type at data.Index 0.consumptions.Index 0.tool"},
        {"uses with a fraction", usage({bucket("2025-03-10", R"({"user_uses":0.5,"user_credits":5})")}),
         "Parsed JSON number <0.5> does not fit in Int."},
        {"a date that is a number", R"({"data":[{"date":20250310}]})", "unexpected type at data.Index 0.date"},
        {"data that is an object", R"({"data":{"date":"2025-03-10"}})", "unexpected type at data"},
        {"a list at the top", "[]", "unexpected type at root"},
        {"not JSON", "<html>maintenance</html>", "The given data was not valid JSON."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        http->enqueue(Reply::json(c.body));
        const ProviderError error = failure();
        // The kind and the provider are checked apart from the detail, so a failing row shows
        // which of them differs.
        EXPECT_TRUE(error.isParseFailed());
        EXPECT_EQ(error.provider(), "Magnific");
        EXPECT_EQ(error.detail(), c.detail) << error.what();
    }
    // Whole numbers written with a zero fraction, nulls and unknown members read.
    reset();
    // 3.0 is a whole number and reads as 3, whereas 1.5 above is refused. The null tool counts as
    // absent and the unknown member is ignored. The bucket is dated today, which is why its
    // credits appear in used.
    http->enqueue(Reply::json(usage({bucket("2025-03-10", R"({"tool":null,"user_credits":3.0,"extra":[1]})")})));
    EXPECT_EQ(fetch().used, 3);
}

// The used figure holds today's credits alone, 40, while the attached summary covers both days, 40
// + 25 = 65. Mixing the two up would show a month of use as one day.
TEST_F(MagnificAnalytics, todaysCreditsAreUsedWithTheSummaryAttached) {
    // The second consumption has no user_uses, so this also shows that the member may be missing.
    http->enqueue(Reply::json(usage({bucket("2025-03-10", R"({"tool":"upscaler","user_uses":2,"user_credits":40})"),
                                     bucket("2025-03-09", R"({"tool":"relight","user_credits":25})")})));
    const UsageSnapshot snapshot = fetch();
    EXPECT_EQ(snapshot.used, 40);
    // The answer tells what was consumed and nothing about an allowance, so limit and remaining
    // stay empty rather than zero, which would read as used up.
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, std::nullopt);
    EXPECT_EQ(snapshot.unit, UsageUnit::credits);
    EXPECT_EQ(snapshot.providerID, ProviderID::magnific);
    EXPECT_EQ(snapshot.sourceLabel, "magnific.analytics");
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.identity, std::nullopt);
    ASSERT_TRUE(snapshot.spendSummary);
    EXPECT_EQ(snapshot.spendSummary->windowValue, 65);
    // The leading tool is chosen over the whole window; with 40 credits against 25 it is upscaler.
    EXPECT_EQ(snapshot.spendSummary->topLabel, "upscaler");
}

// Feeds decoded answers straight into the static summarize(), with no request, to fix which
// credits reach today's value, the window total, the daily series and the leading tool.
TEST(MagnificSummary, countsWhatWasConsumedByDayAndByTool) {
    // The calendar handed to summarize() and the local zone are set to the same place, so a day
    // starts at the same instant whichever of them a step uses.
    const Calendar calendar = test::calendarIn("Europe/London");
    const TimeZone::ScopedOverride zone("Europe/London");
    const Date now = dateAt("2025-03-10T14:00:00Z");
    // London has no summer time on these dates, so its local midnights are 00:00 UTC.
    const Date today = dateAt("2025-03-10T00:00:00Z");
    const Date yesterday = dateAt("2025-03-09T00:00:00Z");
    // With two tools, relight leads with 4 + 8 = 12 over upscaler's 10, though upscaler is ahead
    // today. The bucket of 29 January falls outside the 30 days and so has no place in the series,
    // but its 500 credits enter the window total and also make "old" the leading tool. The window
    // total can therefore exceed the sum of the series.
    const struct {
        const char* name;
        std::string body;
        double today;
        double window;
        std::optional<std::string> top;
        double yesterday;
    } cases[] = {
        {"an empty answer", "{}", 0, 0, std::nullopt, 0},
        {"an empty list", R"({"data":[]})", 0, 0, std::nullopt, 0},
        {"two tools over two days",
         usage({bucket("2025-03-10", R"({"tool":"upscaler","user_credits":10},{"tool":"relight","user_credits":4})"),
                bucket("2025-03-09T12:00:00Z", R"({"tool":"relight","user_credits":8})")}),
         14, 22, "relight", 8},
        {"a bucket without a date, or with one that does not read, counts nowhere",
         usage({R"({"consumptions":[{"tool":"a","user_credits":5}]})", bucket("yesterday", R"({"user_credits":9})"),
                bucket("2025-03-10", R"({"tool":"b","user_credits":1})")}),
         1, 1, "b", 0},
        {"a bucket forty days ago counts in the window total only",
         usage({bucket("2025-01-29", R"({"tool":"old","user_credits":500})"),
                bucket("2025-03-10", R"({"tool":"new","user_credits":2})")}),
         2, 502, "old", 0},
        {"a consumption without a tool counts but never leads",
         usage({bucket("2025-03-10", R"({"user_credits":50},{"tool":"video","user_credits":1})")}), 51, 51, "video", 0},
        {"nothing, zero, negative and null credits count nowhere",
         usage({bucket("2025-03-10", R"({"tool":"a"},{"tool":"b","user_credits":0},{"tool":"c","user_credits":-7},)"
                                     R"({"tool":"d","user_credits":null})")}),
         0, 0, std::nullopt, 0},
        {"equal totals: the tool met first leads",
         usage({bucket("2025-03-09", R"({"tool":"first","user_credits":3})"),
                bucket("2025-03-10", R"({"tool":"second","user_credits":3})")}),
         3, 6, "first", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body goes through the decoder first, so the rows cover null and missing members as
        // they really arrive.
        const auto parsed = JSONDecoder{}.decode<MagnificCreditUsage>(c.body);
        const SpendSummary summary = MagnificAnalyticsStrategy::summarize(parsed, now, calendar);
        EXPECT_EQ(summary.todayValue, c.today);
        EXPECT_EQ(summary.windowValue, c.window);
        EXPECT_EQ(summary.topLabel, c.top);
        // The series has its full length even for an empty answer, with zeros for days without
        // use. The size is asserted first because back() and index 28 below would be invalid on a
        // shorter one.
        ASSERT_EQ(summary.daily.size(), 30u);
        EXPECT_EQ(summary.daily.back(), (DailySpend{today, c.today, 0, std::nullopt}));
        // The days run from oldest to newest, so index 29 is today and index 28 is yesterday.
        EXPECT_EQ(summary.daily[28], (DailySpend{yesterday, c.yesterday, 0, std::nullopt}));
        // Holds for the empty answers too: here a zero for today is a real figure, not a missing
        // one.
        EXPECT_TRUE(summary.reportsToday);
    }

    // The expected value borrows the series from the result itself, so this compares the other
    // fields only; the loop above has already checked the length and the last two days of such a
    // series.
    const SpendSummary empty = MagnificAnalyticsStrategy::summarize(MagnificCreditUsage{}, now, calendar);
    EXPECT_EQ(empty, SpendSummary(UsageUnit::credits, 0, 0, 0, 0, 30, std::nullopt, "Top tool", empty.daily,
                                  "Magnific's team credit usage API", false, false, false, true, "USD"));
}

// The window runs from 19 February to 20 March 2025, 10 + 20 days, and New York puts its clocks
// forward inside it on 9 March. Days must be stepped by the calendar, because adding 24 hours at a
// time would miss local midnight after the change.
TEST(MagnificSummary, theSeriesHoldsThirtyLocalDaysAcrossAClockChange) {
    const Calendar calendar = test::calendarIn("America/New_York");
    const TimeZone::ScopedOverride zone("America/New_York");
    const Date now = dateAt("2025-03-20T08:00:00-04:00");
    // The amounts are powers of two, so a lost, doubled or misplaced bucket gives a sum of its
    // own. The oldest day comes last in the answer, which shows that the series is ordered by date
    // and not by arrival.
    const auto parsed = JSONDecoder{}.decode<MagnificCreditUsage>(
        usage({bucket("2025-03-08", R"({"user_credits":1})"), bucket("2025-03-09", R"({"user_credits":2})"),
               bucket("2025-03-10", R"({"user_credits":4})"), bucket("2025-02-19", R"({"user_credits":8})")}));
    const SpendSummary summary = MagnificAnalyticsStrategy::summarize(parsed, now, calendar);
    ASSERT_EQ(summary.daily.size(), 30u);
    // The first day starts at offset -05:00 and the last at -04:00, so the two midnights lie one
    // hour less than 29 full days apart.
    EXPECT_EQ(summary.daily.front(), (DailySpend{dateAt("2025-02-19T00:00:00-05:00"), 8, 0, std::nullopt}));
    EXPECT_EQ(summary.daily.back().day, dateAt("2025-03-20T00:00:00-04:00"));
    for (std::size_t i = 0; i < summary.daily.size(); ++i) {
        // Index i stands for the day i - 29 from today: 0 is 29 days back and 29 is today.
        EXPECT_EQ(summary.daily[i].day, test::dayStart(calendar, now, static_cast<int>(i) - 29)) << i;
    }
    // The 23-hour day of the change holds its own credits, and its neighbours keep theirs.
    EXPECT_EQ(summary.daily[17].value, 1);
    // Index 0 is 19 February, so 1 March is index 10 and the day of the change, 9 March, is index
    // 18.
    EXPECT_EQ(summary.daily[18].value, 2);
    EXPECT_EQ(summary.daily[19].value, 4);
    // Each bucket lies inside the window, the one on its first day included: 1 + 2 + 4 + 8 = 15.
    EXPECT_EQ(summary.windowValue, 15);
}

TEST(MagnificDescriptor, readsTheBalanceFirstAndTheUsageSecond) {
    // Going through the manifest also proves that the provider is registered there under its id.
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(ProviderID::magnific);
    ASSERT_NE(descriptor, nullptr);
    // The number and the null check above are asserted because the lines below dereference the
    // pointer and index both strategies.
    ASSERT_EQ(descriptor->strategies.size(), 2u);
    // The position matters, not just the presence: the balance has to come before the usage, so
    // adding or moving a strategy changes what this test protects.
    EXPECT_EQ(descriptor->strategies[0]->id(), "magnific.mcp-account-balance");
    EXPECT_EQ(descriptor->strategies[0]->displayName(), "MCP account_balance");
    EXPECT_EQ(descriptor->strategies[1]->id(), "magnific.analytics");
    EXPECT_EQ(descriptor->strategies[1]->displayName(), "Team credit usage API");
    // Requests may reach the API, the MCP server and the authorization server, in that order.
    EXPECT_EQ(descriptor->allowedHosts,
              (std::vector<std::string>{*MagnificDescriptor::creditUsageURL().host(),
                                        *MagnificDescriptor::mcpEndpoint().host(), "auth.magnific.ai"}));
    // The whole list is compared, texts included, so a changed address, method or description has
    // to be changed here too.
    EXPECT_EQ(descriptor->endpoints,
              (std::vector<EndpointDoc>{
                  {"POST", std::string(test::magnificUsage), "credits consumed per day, per tool and per team member"},
                  {"POST", std::string(test::magnificMCP), "optional: account_balance, only after you sign in"}}));
    // One credential kind serves both strategies: an API key for the usage and an optional sign-in
    // for the balance. It therefore has to report that it reads both stored secrets.
    EXPECT_TRUE(descriptor->credentialKind.isApiKeyWithOptionalConnect());
    EXPECT_TRUE(descriptor->credentialKind.readsPrimarySecret());
    EXPECT_TRUE(descriptor->credentialKind.readsSecondarySecret());
    EXPECT_EQ(descriptor->credentialKind.connectAdds(), "remaining credits and plan total");
    EXPECT_EQ(descriptor->unit, UsageUnit::credits);
    EXPECT_EQ(descriptor->ledgerSide, LedgerSide::cost);
    EXPECT_EQ(descriptor->minimumRefreshInterval, 900);
}

} // namespace
} // namespace tw
