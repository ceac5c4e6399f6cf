// Postmark: the days of the window asked for and summed on the local calendar, the root total
// winning over the days, and the volume label that is left out rather than written wrong.
#include "Foundation/TimeZone.hpp"
#include "Providers/Postmark/PostmarkDescriptor.hpp"
#include "Providers/Postmark/PostmarkStrategy.hpp"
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

// The name each expected error starts from. It has to match what the strategy passes to
// ProviderError, because that equality covers the payloads as well as the case.
const std::string provider = "Postmark";

// Wraps a body as a plain 200 reply without headers, so summarize can be called directly, with no
// client or fixture in between.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// An expected day. The start is written as an exact instant with its offset, so the expectation
// stays the same whatever time zone is in force while the table is built.
DailySpend day(const char* start, double value) {
    return DailySpend{dateAt(start), value, 0, std::nullopt};
}

class PostmarkFetch : public test::StrategyFetch<PostmarkStrategy> {
protected:
    // The secret carries a leading space and a trailing newline on purpose: the request test
    // expects the bare "server-token" in the header, so the strategy has to trim it.
    PostmarkFetch()
        : StrategyFetch("UTC", dateAt("2026-09-18T12:00:00Z"), PostmarkDescriptor::descriptor(), " server-token\n") {}
};

TEST_F(PostmarkFetch, readsSentCountsPerDayOfTheWindow) {
    // The window counts today as its last day: three days ending on the 18th start on the 16th,
    // and both ends appear in the query.
    context.windowDays = 3;
    answer(Reply::json(test::providerFixture("Postmark", "sends.json")));
    const UsageSnapshot snapshot = fetch();

    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(sent.url(), "https://api.postmarkapp.com/stats/outbound/sends?fromdate=2026-09-16&todate=2026-09-18");
    // The whole map is compared, so an additional header fails the test just as a missing one
    // does.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"X-Postmark-Server-Token", "server-token"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_EQ(sent.allowedHosts, PostmarkDescriptor::descriptor().allowedHosts);

    // 16th: 140 plus an unreadable count; 17th: a day without a count, and entries whose date is no
    // plain day; 18th: two entries adding up. The 1st of August lies outside the window.
    EXPECT_EQ(snapshot.spendSummary,
              context.windowSummary(SpendSummary(
                  UsageUnit::requests, 65, 0, 1105, 0, 3, "1105 emails", "Volume",
                  {day("2026-09-16T00:00:00Z", 140), day("2026-09-17T00:00:00Z", 0), day("2026-09-18T00:00:00Z", 65)},
                  "Postmark's outbound sent counts for this server", false, false, false, true, "USD")));
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::postmark);
    // The three days add up to 140 + 0 + 65 = 205, so 1105 cannot have come from summing the
    // window.
    EXPECT_EQ(snapshot.used, 1105) << "the root total wins over the days";
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "postmark.sent-counts");
}

// Calls summarize directly with a fixed calendar and time, so each row varies nothing but the
// reply body.
TEST(PostmarkSummary, totalsAndLabels) {
    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-09-18T12:00:00Z");
    struct Row {
        const char* name;
        std::string body;
        double window;
        double today;
        // Empty when no label may be shown; the figure in the window field is still expected then.
        std::optional<std::string> label;
    };
    // Only the member, without the outer braces, so that a row can add a root "Sent" beside it.
    // The window gives 100 + 5 = 105; the 900 of 1 August falls before its first day, 20 August.
    const std::string days = R"("Days":[{"Date":"2026-09-17","Sent":100},{"Date":"2026-08-01","Sent":900},
                                       {"Date":"2026-09-18","Sent":5}])";
    // The figure and its label part ways in some rows: 12.9 stays 12.9 as the value while the
    // label says 12. One element that is no object discards the whole list, so the valid 5 next to
    // the 3 is not counted either.
    const Row rows[] = {
        {"without a root total the window's days are summed", "{" + days + "}", 105, 5, "105 emails"},
        {"a root total that is no number gives way to the days", "{" + days + R"(,"Sent":"lots"})", 105, 5,
         "105 emails"},
        {"a root total as numeric text", "{" + days + R"(,"Sent":"120"})", 120, 5, "120 emails"},
        {"an empty object is all zeros, label included", "{}", 0, 0, "0 emails"},
        {"the fraction is cut off", R"({"Sent":12.9})", 12.9, 0, "12 emails"},
        {"days that are no list of objects count nothing", R"({"Days":[{"Date":"2026-09-18","Sent":5},3]})", 0, 0,
         "0 emails"},
        {"days as an object count nothing", R"({"Days":{"Date":"2026-09-18","Sent":5}})", 0, 0, "0 emails"},
        // A total beyond a 64-bit integer has no whole-number label, but it is still the figure.
        {"a total beyond a 64-bit integer", R"({"Sent":9.3e18})", 9.3e18, 0, std::nullopt},
        {"a huge total as text", R"({"Sent":"1e300"})", 1e300, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = PostmarkStrategy::summarize(reply(row.body), 30, now, calendar);
        EXPECT_EQ(summary.windowValue, row.window);
        EXPECT_EQ(summary.todayValue, row.today);
        EXPECT_EQ(summary.topLabel, row.label);
        // Even "{}" must yield one entry per day of the window. This is an assertion that stops
        // the test, because front() and back() below need a list that is not empty.
        ASSERT_EQ(summary.daily.size(), 30u);
        // Thirty days with 18 September included reach back 29 days, to 20 August.
        EXPECT_EQ(summary.daily.front().day, dateAt("2026-08-20T00:00:00Z"));
        EXPECT_EQ(summary.daily.back().day, dateAt("2026-09-18T00:00:00Z"));
        // Holds for replies without any entry for today too: a missing day counts as zero and not
        // as unknown.
        EXPECT_TRUE(summary.reportsToday);
    }
}

TEST_F(PostmarkFetch, daysFollowTheLocalCalendarInEveryZone) {
    struct Row {
        const char* zone;
        const char* now;
        // The last row passes 0, which still asks for one day, today.
        int64_t windowDays;
        const char* fromdate;
        const char* todate;
        std::vector<DailySpend> daily;
    };
    // Each date has its own count, so a wrong day shows up as a wrong number. The dates carry no
    // zone and are read as days of the local calendar.
    const std::string body = R"({"Days":[{"Date":"2026-03-28","Sent":1},{"Date":"2026-03-29","Sent":2},
        {"Date":"2026-03-30","Sent":3},{"Date":"2026-09-16","Sent":4},{"Date":"2026-09-17","Sent":5},
        {"Date":"2026-09-18","Sent":6}]})";
    // The UTC date and the local date differ in the first two rows. 20:30 UTC on the 17th is 05:30
    // on the 18th in Tokyo, so today's count is 6; 02:00 UTC on the 18th is 19:00 on the 17th in
    // Los Angeles, so it is 5.
    const Row rows[] = {
        {"Asia/Tokyo",
         "2026-09-17T20:30:00Z",
         2,
         "2026-09-17",
         "2026-09-18",
         {day("2026-09-17T00:00:00+09:00", 5), day("2026-09-18T00:00:00+09:00", 6)}},
        {"America/Los_Angeles",
         "2026-09-18T02:00:00Z",
         2,
         "2026-09-16",
         "2026-09-17",
         {day("2026-09-16T00:00:00-07:00", 4), day("2026-09-17T00:00:00-07:00", 5)}},
        // The 30th begins at 23:00 UTC on the 29th, an hour after the clocks went forward.
        {"Europe/London",
         "2026-03-30T12:00:00+01:00",
         3,
         "2026-03-28",
         "2026-03-30",
         {day("2026-03-28T00:00:00Z", 1), day("2026-03-29T00:00:00Z", 2), day("2026-03-29T23:00:00Z", 3)}},
        {"Europe/London", "2026-09-18T12:00:00+01:00", 0, "2026-09-18", "2026-09-18", {day("2026-09-17T23:00:00Z", 6)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now);
        // Has to be in place before the fetch, which works out its days in the local zone. It
        // lasts for one pass of the loop, so no zone leaks into the next row.
        const TimeZone::ScopedOverride local(row.zone);
        context.now = dateAt(row.now);
        context.windowDays = row.windowDays;
        answer(Reply::json(body));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::queryOf(http->lastRequest()),
                  (std::vector<URLQueryItem>{{"fromdate", row.fromdate}, {"todate", row.todate}}));
        EXPECT_EQ(snapshot.spendSummary->daily, row.daily);
        EXPECT_EQ(snapshot.spendSummary->todayValue, row.daily.back().value);
        // The body has no root total, so the figure is the sum of the days: 5 + 6 = 11 for Tokyo.
        EXPECT_EQ(snapshot.used, snapshot.spendSummary->windowValue);
    }
}

TEST_F(PostmarkFetch, sumsThatOverflowAreRefused) {
    // Each count fits a double, but their sum of 3.4e308 exceeds the largest, about 1.8e308, and
    // becomes infinite. The reply must then fail as a whole and not show an infinite figure.
    answer(Reply::json(R"({"Days":[{"Date":"2026-09-18","Sent":1.7e308},{"Date":"2026-09-18","Sent":1.7e308}]})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the figures were too large to read"));
}

TEST_F(PostmarkFetch, unsuccessfulRepliesAndUnreadableBodies) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        answer(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    auto bodies = test::unreadableBodies();
    // Both additions are valid JSON, and the array even holds a well-formed day, but neither has
    // an object at the root.
    bodies.insert(bodies.end(), {{"an array of days", R"([{"Date":"2026-09-18","Sent":1}])"}, {"a string", R"("0")"}});
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
}

TEST_F(PostmarkFetch, tokenChecksAndTransportErrors) {
    // A token that is absent and one that is blank after trimming must end in the same error.
    for (const std::optional<std::string>& token : {std::optional<std::string>(), std::optional<std::string>("\t")}) {
        context.secret = token;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, "Paste a Postmark server API token."));
    }
    // No request may have gone out for either token. The check has to stand before the fetch
    // below, which does reach the client.
    EXPECT_EQ(http->requestCount(), 0u);

    // Without a usable token the fetch would stop at the credentials check and never meet the
    // transport error.
    context.secret = "server-token";
    answer(Reply::error(HTTPAPIError::hostNotAllowed("api.postmarkapp.com")));
    // The client's error comes through with its own type and is not turned into a ProviderError.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
