// Elastic Email: the window asked for in local wall-clock time, the three totals, and the bounce
// label that is left out rather than written wrong.
#include "Foundation/TimeZone.hpp"
#include "Providers/ElasticEmail/ElasticEmailDescriptor.hpp"
#include "Providers/ElasticEmail/ElasticEmailStrategy.hpp"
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

// These tests script one HTTP answer, run a fetch through the fixture, and compare both the
// request that went out and the snapshot that came back. Count parsing and time stamping are also
// called directly, since neither needs a server. The fixture's context carries the key, the clock
// and the window length, so a test changes those fields before it fetches. An answer has to be
// scripted before a fetch that gets as far as sending.
const std::string provider = "Elastic Email";

// Builds a 200 with no headers, so the parser can be tested on a body alone.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// The default key is padded with a tab, a space and a newline, so a test that keeps it also runs
// the trimming. The clock stands at 14:05 in Berlin, two hours ahead of UTC.
class ElasticEmailFetch : public test::StrategyFetch<ElasticEmailStrategy> {
protected:
    ElasticEmailFetch()
        : StrategyFetch("Europe/Berlin", dateAt("2026-09-18T14:05:00+02:00"), ElasticEmailDescriptor::descriptor(),
                        "\tee-secret \n") {}
};

TEST_F(ElasticEmailFetch, readsTheWindowsTotals) {
    answer(Reply::json(test::providerFixture("ElasticEmail", "statistics.json")));
    const UsageSnapshot snapshot = fetch();

    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(test::addressOf(sent), "https://api.elasticemail.com/v4/statistics");
    // Thirty days fetched at 14:05 local: from midnight 29 days back to now, seconds included.
    EXPECT_EQ(test::queryOf(sent),
              (std::vector<URLQueryItem>{{"from", "2026-08-20T00:00:00"}, {"to", "2026-09-18T14:05:00"}}));
    // The whole header map is compared, so an added header fails as surely as an untrimmed key.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                        {"X-ElasticEmail-ApiKey", "ee-secret"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_EQ(sent.allowedHosts, ElasticEmailDescriptor::descriptor().allowedHosts);

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::elasticEmail);
    // The usage figure is the total sent. The three counts are read separately: 1190 delivered and
    // 37 bounced make 1227, not 1250, so none can be worked out from the other two.
    EXPECT_EQ(snapshot.used, 1250);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "elastic-email.statistics");
    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"delivered", "Delivered", 1190, std::nullopt,
                                                                UsageUnit::requests, std::nullopt}}));
    // The list of days is empty because the reply holds totals for the whole window only. The 30
    // counts today plus the 29 days before it.
    EXPECT_EQ(snapshot.spendSummary,
              context.windowSummary(SpendSummary(UsageUnit::requests, 0, 0, 1250, 0, 30, "37 bounced", "Bounces", {},
                                                 "Elastic Email's statistics for the window", false, false, false,
                                                 false, "USD")));
    EXPECT_FALSE(snapshot.activity || snapshot.domains || snapshot.projects || snapshot.quotaNeedsApproval);
}

TEST_F(ElasticEmailFetch, windowStampsAreLocalWallClockInEveryZone) {
    // windowDays is what the context asks for and summaryDays what the summary must report. They
    // differ only for 0, which is treated as one day.
    struct Row {
        const char* zone;
        const char* now;
        int64_t windowDays;
        const char* from;
        const char* to;
        int64_t summaryDays;
    };
    // In the Tokyo row, 20:30 UTC on the 17th is 05:30 on the 18th, so a two-day window opens at
    // midnight on the 17th. In Los Angeles, 02:00 UTC on the 18th is still 19:00 on the 17th, and
    // the window opens on the 16th.
    const Row rows[] = {
        {"Europe/Berlin", "2026-09-18T14:05:09+02:00", 0, "2026-09-18T00:00:00", "2026-09-18T14:05:09", 1},
        {"Europe/Berlin", "2026-09-18T14:05:09+02:00", 1, "2026-09-18T00:00:00", "2026-09-18T14:05:09", 1},
        // East of UTC the local day began on the previous UTC day; the stamps still read local.
        {"Asia/Tokyo", "2026-09-17T20:30:00Z", 2, "2026-09-17T00:00:00", "2026-09-18T05:30:00", 2},
        // West of UTC the UTC date is already the next one.
        {"America/Los_Angeles", "2026-09-18T02:00:00Z", 2, "2026-09-16T00:00:00", "2026-09-17T19:00:00", 2},
        // Across the spring change: three calendar days, one of them 23 hours long.
        {"Europe/London", "2026-03-30T12:00:00+01:00", 3, "2026-03-28T00:00:00", "2026-03-30T12:00:00", 3},
        // A day whose midnight is skipped starts at its first existing instant.
        {"America/Santiago", "2025-09-08T09:00:00-03:00", 2, "2025-09-07T01:00:00", "2025-09-08T09:00:00", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now);
        // The override lives for one pass of the loop and must be in place before the fetch, which
        // works out local midnight.
        const TimeZone::ScopedOverride local(row.zone);
        context.now = dateAt(row.now);
        context.windowDays = row.windowDays;
        // The total is the one count a reply must have, so this is the smallest body that lets the
        // fetch succeed.
        answer(Reply::json(R"({"EmailTotal":1})"));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::queryOf(http->lastRequest()), (std::vector<URLQueryItem>{{"from", row.from}, {"to", row.to}}));
        EXPECT_EQ(snapshot.spendSummary->windowDays, row.summaryDays);
    }
    // The stamp follows the calendar it is given, not the zone in force, which is Berlin here.
    // 03:04:05 UTC is 22:04:05 on the previous day in New York.
    EXPECT_EQ(ElasticEmailStrategy::stamp(dateAt("2026-01-02T03:04:05Z"), test::calendarIn("America/New_York")),
              "2026-01-01T22:04:05");
}

TEST(ElasticEmailStats, readsCountsLeniently) {
    using Stats = ElasticEmailStrategy::Stats;
    struct Row {
        const char* name;
        const char* body;
        Stats expected;
    };
    // Expected counts run total, delivered, bounced. Fractions survive parsing, as 110.5 shows;
    // cutting to a whole number happens only in the bounce label.
    const Row rows[] = {
        {"only the total", R"({"EmailTotal":120})", {120, 0, 0}},
        {"counts as numeric text", R"({"EmailTotal":"120","Delivered":"110.5","Bounced":"2"})", {120, 110.5, 2}},
        {"mistyped optional counts are 0", R"({"EmailTotal":5,"Delivered":"many","Bounced":[1]})", {5, 0, 0}},
        {"null optional counts are 0", R"({"EmailTotal":5,"Delivered":null,"Bounced":{}})", {5, 0, 0}},
        {"text beyond a double is no number", R"({"EmailTotal":5,"Delivered":"1e999"})", {5, 0, 0}},
        {"very large but finite counts are kept", R"({"EmailTotal":1e300,"Bounced":"1e300"})", {1e300, 0, 1e300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ElasticEmailStrategy::stats(reply(row.body)), row.expected);
    }

    // A bad total fails the whole reply, because a 0 in its place would look like real usage.
    // Numeric text must be exact: a leading space is enough to refuse it, and the field name is
    // case-sensitive.
    const ProviderError missing = ProviderError::parseFailed(provider, "EmailTotal was missing or not a number");
    for (const char* body :
         {R"({"Delivered":100,"Bounced":2})", R"({"EmailTotal":null})", R"({"EmailTotal":"lots"})",
          R"({"EmailTotal":" 12"})", R"({"EmailTotal":"inf"})", R"({"EmailTotal":[120]})", R"({"emailtotal":120})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(test::providerErrorOf([&] { (void)ElasticEmailStrategy::stats(reply(body)); }), missing);
    }
}

TEST_F(ElasticEmailFetch, bounceLabelIsAWholeNumberOrNothing) {
    // The bounced text is pasted into the JSON unquoted, so a row can supply a number or, with its
    // own quotes, a string.
    struct Row {
        const char* bounced;
        std::optional<std::string> label;
    };
    // The sign is tested before the fraction is cut off, so 0.4 still gets a label reading 0 while
    // a true 0 gets none. The 9000000000000000000 row fits below the signed 64-bit limit of about
    // 9.22e18, and 9.3e18 does not.
    const Row rows[] = {
        {"3.7", "3 bounced"},
        {"0", std::nullopt},
        {"-2", std::nullopt},
        {"0.4", "0 bounced"},
        {"9000000000000000000", "9000000000000000000 bounced"},
        // Beyond a 64-bit integer, or so large it only reads as a double: no label, never a wrapped figure.
        {"9.3e18", std::nullopt},
        {"1e300", std::nullopt},
        {R"("1e300")", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bounced);
        answer(Reply::json(std::string(R"({"EmailTotal":10,"Bounced":)") + row.bounced + "}"));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.spendSummary->topLabel, row.label);
        // Losing the label must not cost the rest of the reply.
        EXPECT_EQ(snapshot.used, 10);
    }
}

TEST_F(ElasticEmailFetch, unsuccessfulRepliesAndUnreadableBodies) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        answer(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    auto bodies = test::unreadableBodies();
    // These four are valid JSON but not objects, and they must give the same error as text that
    // does not parse. An array is refused even when it wraps a good object.
    bodies.insert(
        bodies.end(),
        {{"an array", R"([{"EmailTotal":1}])"}, {"a string", R"("1250")"}, {"a number", "1250"}, {"null", "null"}});
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
}

TEST_F(ElasticEmailFetch, keyChecksAndTransportErrors) {
    for (const std::optional<std::string>& key :
         {std::optional<std::string>(), std::optional<std::string>(" \r\n\t")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, "Paste an Elastic Email API key."));
    }
    // Checked before the next fetch, which does send: a count of 0 shows that both keys were
    // refused without a request.
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "ee-secret";
    answer(Reply::error(HTTPAPIError::timedOut()));
    // A transport failure keeps its own type on the way out, so the test catches it directly and
    // does not use failure(), which returns provider errors.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
