// SendGrid: the region's host inside the allow-list, submitted counts per local day, delivered and
// bounced totals that also count days outside the window, and the bounce label's bounds.
#include "Foundation/TimeZone.hpp"
#include "Providers/SendGrid/SendGridDescriptor.hpp"
#include "Providers/SendGrid/SendGridStrategy.hpp"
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

// Checks SendGridStrategy from the request it sends to the summary it builds. Most tests set up
// the fixture's shared context, give a scripted answer, then call fetch or failure and look at the
// recorded request or the result. The totals table calls the stats parser directly with a fixed
// clock and a UTC calendar. Requests are summed per local day inside the window, while delivered
// and bounced counts are summed over every entry with a readable date, so the two kinds of total
// can cover different days.
const std::string provider = "SendGrid";

HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// Builds an expected day from the instant at which it starts, so a test for another zone must give
// local midnight with its offset. The second figure is 0 and the label absent, since the stats
// carry counts alone.
DailySpend day(const char* start, double value) {
    return DailySpend{dateAt(start), value, 0, std::nullopt};
}

class SendGridFetch : public test::StrategyFetch<SendGridStrategy> {
protected:
    // The key is padded with a space and a newline, and the first test expects it trimmed in the
    // Authorization header.
    SendGridFetch()
        : StrategyFetch("UTC", dateAt("2026-09-18T12:00:00Z"), SendGridDescriptor::descriptor(), " SG.secret\n") {}
};

TEST_F(SendGridFetch, readsSubmittedDeliveredAndBouncedPerDay) {
    context.windowDays = 3;
    answer(Reply::json(test::providerFixture("SendGrid", "stats.json")));
    const UsageSnapshot snapshot = fetch();

    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_FALSE(sent.refused);
    EXPECT_EQ(sent.method(), "GET");
    // Both ends of the range are included: three days ending on the 18th start on the 16th, not
    // the 15th.
    EXPECT_EQ(sent.url(),
              "https://api.sendgrid.com/v3/stats?start_date=2026-09-16&end_date=2026-09-18&aggregated_by=day");
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"Authorization", "Bearer SG.secret"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    // The allow-list names the parent domain, which covers api.sendgrid.com as well as the EU host
    // used in the region test.
    EXPECT_EQ(sent.allowedHosts, (std::vector<std::string>{"sendgrid.com"}));

    // 16th: 120; 17th: two objects of the same date, 80 + 20 and 5; 18th: only the object whose
    // "stats" is a list. The 1st of September is outside the window: its deliveries and bounces
    // count, its requests do not. Objects without a readable date count nowhere.
    EXPECT_EQ(snapshot.spendSummary,
              context.windowSummary(SpendSummary(
                  UsageUnit::requests, 7, 0, 232, 0, 3, "6 bounced", "Bounces",
                  {day("2026-09-16T00:00:00Z", 120), day("2026-09-17T00:00:00Z", 105), day("2026-09-18T00:00:00Z", 7)},
                  "SendGrid's global stats, counting emails submitted", false, false, false, true, "USD")));
    // Delivered exceeds the 232 submitted because it also counts the day outside the window, so
    // the two figures must not be read as a rate.
    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"delivered", "Delivered", 1112, std::nullopt,
                                                                UsageUnit::requests, std::nullopt}}));
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::sendgrid);
    EXPECT_EQ(snapshot.used, 232);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "sendgrid.global-stats");
}

TEST_F(SendGridFetch, theRegionPicksOneOfTheTwoHosts) {
    struct Row {
        std::optional<std::string> region;
        const char* host;
    };
    // The region is trimmed and compared without regard to case, so " EU \n" picks the EU host. An
    // absent or empty value and "Global" pick the default one.
    const Row rows[] = {
        {std::nullopt, "api.sendgrid.com"}, {"eu", "api.eu.sendgrid.com"}, {" EU \n", "api.eu.sendgrid.com"},
        {"Eu", "api.eu.sendgrid.com"},      {"", "api.sendgrid.com"},      {"Global", "api.sendgrid.com"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.region.value_or("(none)"));
        // Clearing first matters for a row without a region, which would otherwise inherit the
        // previous row's override.
        context.overrides.clear();
        if (row.region) {
            context.overrides["region"] = *row.region;
        }
        // The host is checked twice, once from the helper and once on the request actually sent,
        // so fetch cannot drift away from host().
        EXPECT_EQ(SendGridStrategy::host(context), row.host);
        answer(Reply::json("[]"));
        (void)fetch();
        const test::RecordedRequest sent = http->lastRequest();
        EXPECT_FALSE(sent.refused);
        EXPECT_EQ(sent.request.url.host(), row.host);
        EXPECT_EQ(test::addressOf(sent), std::string("https://") + row.host + "/v3/stats");
    }
    // Anything else is not read as the global region: the fetch stops with the forms' reason.
    for (const char* region : {"eu-west", "europe", "e u", "\xEF\xBD\x85\xEF\xBD\x95", "evil.example"}) {
        SCOPED_TRACE(region);
        context.overrides = {{"region", region}};
        const std::optional<ProviderError> error = test::fetchError(SendGridStrategy(), context);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isMissingSetting()) << error->what();
        // Matching part of the message leaves the rest of the wording free to change without
        // breaking this test.
        EXPECT_NE(std::string(error->what()).find("is not one of the choices for Region"), std::string::npos);
    }
}

TEST_F(SendGridFetch, daysFollowTheLocalCalendarInEveryZone) {
    struct Row {
        const char* zone;
        const char* now;
        int64_t windowDays;
        const char* startDate;
        const char* endDate;
        std::vector<DailySpend> daily;
    };
    // One body serves every zone. It holds days on both sides of each window, so the rows differ
    // purely in which entries the local calendar lets in.
    const std::string body = R"([
        {"date":"2026-03-28","stats":[{"metrics":{"requests":1}}]},
        {"date":"2026-03-29","stats":[{"metrics":{"requests":2}}]},
        {"date":"2026-03-30","stats":[{"metrics":{"requests":3}}]},
        {"date":"2026-09-16","stats":[{"metrics":{"requests":4}}]},
        {"date":"2026-09-17","stats":[{"metrics":{"requests":5}}]},
        {"date":"2026-09-18","stats":[{"metrics":{"requests":6}}]}])";
    // In Tokyo 20:30 UTC on the 17th is already 05:30 on the 18th, while in Los Angeles 02:00 UTC
    // on the 18th is still 19:00 on the 17th. London's first row spans the change to summer time:
    // 29 March lasts 23 hours, so the 30th starts at 23:00 UTC on the 29th. Stepping back in
    // blocks of 24 hours would miss those midnights.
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
        {"Europe/London",
         "2026-03-30T12:00:00+01:00",
         3,
         "2026-03-28",
         "2026-03-30",
         {day("2026-03-28T00:00:00Z", 1), day("2026-03-29T00:00:00Z", 2), day("2026-03-29T23:00:00Z", 3)}},
        {"Europe/London", "2026-09-18T12:00:00+01:00", 1, "2026-09-18", "2026-09-18", {day("2026-09-17T23:00:00Z", 6)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now);
        // The override lasts until the end of this iteration and must exist before fetch, which
        // works out its days in the local zone.
        const TimeZone::ScopedOverride local(row.zone);
        context.now = dateAt(row.now);
        context.windowDays = row.windowDays;
        answer(Reply::json(body));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::queryOf(http->lastRequest()),
                  (std::vector<URLQueryItem>{
                      {"start_date", row.startDate}, {"end_date", row.endDate}, {"aggregated_by", "day"}}));
        EXPECT_EQ(snapshot.spendSummary->daily, row.daily);
        // The last day in the series is the local today, so its value must also be today's figure.
        EXPECT_EQ(snapshot.spendSummary->todayValue, row.daily.back().value);
    }
}

TEST(SendGridStats, totalsLabelsAndBounds) {
    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-09-18T12:00:00Z");
    struct Row {
        const char* name;
        const char* body;
        double window;
        double delivered;
        std::optional<std::string> label;
    };
    // Columns are the requests in the window, the delivered total and the bounce label. A bounce
    // total is cut to a whole number, so 2.5 reads "2 bounced". The label is left out for 0 and
    // for totals a signed 64-bit integer cannot hold: 9.3e18 lies just above the limit of about
    // 9.22e18. A date must be a plain day with dashes; otherwise its entry adds to none of the
    // totals.
    const Row rows[] = {
        {"an empty list", "[]", 0, 0, std::nullopt},
        {"a fractional bounce total is cut", R"([{"date":"2026-09-18","stats":[{"metrics":{"bounces":"2.5"}}]}])", 0, 0,
         "2 bounced"},
        {"no bounces, no label", R"([{"date":"2026-09-18","stats":[{"metrics":{"requests":3,"bounces":0}}]}])", 3, 0,
         std::nullopt},
        {"a day with slashes counts nowhere",
         R"([{"date":"2026/09/18","stats":[{"metrics":{"requests":3,"delivered":3,"bounces":1}}]}])", 0, 0,
         std::nullopt},
        {"a date with a time is no day",
         R"([{"date":"2026-09-18T00:00:00Z","stats":[{"metrics":{"requests":3,"delivered":3,"bounces":1}}]}])", 0, 0,
         std::nullopt},
        {"a day outside the window counts toward the totals only",
         R"([{"date":"2026-01-05","stats":[{"metrics":{"requests":3,"delivered":3,"bounces":1}}]}])", 0, 3,
         "1 bounced"},
        {"a bounce total beyond a 64-bit integer has no label",
         R"([{"date":"2026-09-18","stats":[{"metrics":{"bounces":9.3e18}}]}])", 0, 0, std::nullopt},
        {"a huge bounce count as text has no label",
         R"([{"date":"2026-09-18","stats":[{"metrics":{"bounces":"1e300"}}]}])", 0, 0, std::nullopt},
        // Bounces are only a label: a sum that overflows drops the label and fails nothing.
        {"bounces that add up past any double",
         R"([{"date":"2026-09-18","stats":[{"metrics":{"bounces":1.7e308}},{"metrics":{"bounces":1.7e308}}]}])", 0, 0,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SendGridStrategy::Stats stats = SendGridStrategy::stats(reply(row.body), 30, now, calendar);
        EXPECT_EQ(stats.summary.windowValue, row.window);
        EXPECT_EQ(stats.delivered, row.delivered);
        EXPECT_EQ(stats.summary.topLabel, row.label);
        // The series has an entry for each day of the window even when the body is empty, so days
        // without data are present. An ASSERT is needed because front() and back() on an empty
        // list would be undefined.
        ASSERT_EQ(stats.summary.daily.size(), 30u);
        // Thirty days ending on 18 September begin on 20 August: 12 days in August and 18 in
        // September.
        EXPECT_EQ(stats.summary.daily.front().day, dateAt("2026-08-20T00:00:00Z"));
        EXPECT_EQ(stats.summary.daily.back().day, dateAt("2026-09-18T00:00:00Z"));
    }
}

TEST_F(SendGridFetch, hugeFiguresAndOverflow) {
    // A huge but finite request count is kept as it is, even when sent as text. The same size for
    // bounces costs just the label.
    answer(Reply::json(R"([{"date":"2026-09-18","stats":[{"metrics":{"requests":"1e300","bounces":1e300}}]}])"));
    const UsageSnapshot huge = fetch();
    EXPECT_EQ(huge.used, 1e300);
    EXPECT_FALSE(huge.spendSummary->topLabel.has_value());

    for (const std::string metric : {"requests", "delivered"}) {
        SCOPED_TRACE(metric);
        // The entry is sent twice with the same date. One 1.7e308 fits in a double but two add up
        // to infinity, and for requests and delivered that fails the fetch, unlike bounces.
        const std::string entry = R"({"date":"2026-09-17","stats":[{"metrics":{")" + metric + R"(":1.7e308}}]})";
        answer(Reply::json("[" + entry + "," + entry + "]"));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the figures were too large to read"));
    }
}

TEST_F(SendGridFetch, unsuccessfulRepliesAndUnreadableBodies) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        answer(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    auto bodies = test::unreadableBodies();
    // The response must be a list made up of objects. One stray "day" beside a good entry rejects
    // the whole body, so a partial total is not shown as complete.
    bodies.insert(bodies.end(), {{"an object", R"({"date":"2026-09-18","stats":[]})"},
                                 {"a list holding a non-object", R"([{"date":"2026-09-18","stats":[]},"day"])"},
                                 {"a list of lists", "[[]]"},
                                 {"a string", R"("[]")"},
                                 {"null", "null"}});
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the stats response was not a list of days"));
    }
}

TEST_F(SendGridFetch, keyChecksAndTransportErrors) {
    // An absent key and a blank one give the same error, since the key is trimmed before it is
    // checked.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>(" ")}) {
        context.secret = key;
        EXPECT_EQ(failure(),
                  ProviderError::missingCredentials(provider, "Paste a SendGrid API key with stats read access."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "SG.secret";
    answer(Reply::error(HTTPAPIError::timedOut()));
    // A timeout leaves fetch as HTTPAPIError and is not rewritten as a ProviderError, so it is
    // caught by type here.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
