// Kit: the day range asked for on the local calendar, the three counts, and the answered range as
// the plan line.
#include "Foundation/TimeZone.hpp"
#include "Providers/Kit/KitDescriptor.hpp"
#include "Providers/Kit/KitStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Checks how KitStrategy asks for account growth over a range of local days and reads the counts
// from the reply. The fixture tests script a reply, run fetch, and compare the request, the
// snapshot or the error; the stats test passes bodies straight to the parser. The current
// subscriber count becomes the used value, joined and cancelled contacts become extra windows, and
// the range named in the reply becomes the plan text. Only the subscriber count is required.
const std::string provider = "Kit";

HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

class KitFetch : public test::StrategyFetch<KitStrategy> {
protected:
    // The key has white space around it, and the tests expect it trimmed before it goes into the
    // header.
    KitFetch()
        : StrategyFetch("America/New_York", dateAt("2026-09-18T14:05:00-04:00"), KitDescriptor::descriptor(),
                        " kit_v4_key\n") {}
};

TEST_F(KitFetch, readsGrowthOverTheWindowsDays) {
    answer(Reply::json(test::providerFixture("Kit", "growth_stats.json")));
    const UsageSnapshot snapshot = fetch();

    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    // The range counts both ends: 12 days from 20 to 31 August plus 18 in September make 30.
    EXPECT_EQ(sent.url(), "https://api.kit.com/v4/account/growth_stats?starting=2026-08-20&ending=2026-09-18");
    EXPECT_EQ(sent.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"}, {"X-Kit-Api-Key", "kit_v4_key"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_EQ(sent.allowedHosts, KitDescriptor::descriptor().allowedHosts);

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::kit);
    EXPECT_EQ(snapshot.used, 1543);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.spendSummary);
    EXPECT_EQ(snapshot.unit, UsageUnit::contacts);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "kit.growth-stats");
    // This range is the one the reply states, not a copy of the one requested, so a reply without
    // a range leaves the plan empty.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, "2026-08-20 to 2026-09-18"}));
    EXPECT_EQ(
        snapshot.extraWindows,
        (std::vector<NamedWindow>{{"new", "Joined", 12, std::nullopt, UsageUnit::contacts, std::nullopt},
                                  {"cancellations", "Cancelled", 3, std::nullopt, UsageUnit::contacts, std::nullopt}}));
}

// Moves the clock and the local zone together and reads the dates back from the query. There is no
// thirty-day minimum here, and a window of 0 days is treated like 1, giving today alone.
TEST_F(KitFetch, daysAreLocalCalendarDaysInEveryZone) {
    struct Row {
        const char* zone;
        const char* now;
        int64_t windowDays;
        const char* starting;
        const char* ending;
    };
    // In Tokyo 20:30 UTC on the 17th is already 05:30 on the 18th, while in Los Angeles 02:00 UTC
    // on the 18th is still 19:00 on the 17th. Two days therefore end on different dates in the two
    // zones.
    const Row rows[] = {
        {"America/New_York", "2026-09-18T14:05:00-04:00", 0, "2026-09-18", "2026-09-18"},
        {"America/New_York", "2026-09-18T14:05:00-04:00", 1, "2026-09-18", "2026-09-18"},
        {"Asia/Tokyo", "2026-09-17T20:30:00Z", 2, "2026-09-17", "2026-09-18"},
        {"America/Los_Angeles", "2026-09-18T02:00:00Z", 2, "2026-09-16", "2026-09-17"},
        // Seven days back across the autumn change is still seven calendar days.
        {"America/New_York", "2026-11-03T00:30:00-05:00", 7, "2026-10-28", "2026-11-03"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now);
        const TimeZone::ScopedOverride local(row.zone);
        context.now = dateAt(row.now);
        context.windowDays = row.windowDays;
        answer(Reply::json(R"({"stats":{"subscribers":1}})"));
        (void)fetch();
        EXPECT_EQ(test::queryOf(http->lastRequest()),
                  (std::vector<URLQueryItem>{{"starting", row.starting}, {"ending", row.ending}}));
    }
}

// The parser needs a readable subscriber count and is lenient about the rest: other counts fall
// back to 0, and the range is given only when both ends are texts inside stats.
TEST(KitStats, readsCountsAndTheAnsweredRange) {
    using Stats = KitStrategy::Stats;
    struct Row {
        const char* name;
        const char* body;
        Stats expected;
    };
    // Each range end keeps its first ten characters, which turns a date-time into its day without
    // converting the offset. In the wide-digit row those ten characters take 4 * 3 + 6 = 18 bytes,
    // so a cut after ten bytes would split the fourth digit. Counts stay doubles, so 1.5 is not
    // rounded.
    const Row rows[] = {
        {"subscribers only", R"({"stats":{"subscribers":40}})", {40, 0, 0, std::nullopt}},
        {"counts as numeric text",
         R"({"stats":{"subscribers":"40","new_subscribers":"5","cancellations":"1.5"}})",
         {40, 5, 1.5, std::nullopt}},
        {"mistyped counts are 0",
         R"({"stats":{"subscribers":40,"new_subscribers":"some","cancellations":[2]}})",
         {40, 0, 0, std::nullopt}},
        {"date-times with offsets give their days",
         R"({"stats":{"subscribers":1,"starting":"2026-08-20T00:00:00-04:00","ending":"2026-09-18T23:59:59-04:00"}})",
         {1, 0, 0, "2026-08-20 to 2026-09-18"}},
        {"a shorter text is taken whole",
         R"({"stats":{"subscribers":1,"starting":"2026","ending":""}})",
         {1, 0, 0, "2026 to "}},
        // Ten characters, not ten bytes: wide digits take three bytes each.
        {"characters, not bytes",
         "{\"stats\":{\"subscribers\":1,\"starting\":\"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x96-08-20T00:00\","
         "\"ending\":\"2026-09-18\"}}",
         {1, 0, 0, "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x96-08-20 to 2026-09-18"}},
        {"only a start gives no range",
         R"({"stats":{"subscribers":1,"starting":"2026-08-20"}})",
         {1, 0, 0, std::nullopt}},
        {"a range end that is no text gives no range",
         R"({"stats":{"subscribers":1,"starting":"2026-08-20","ending":20260918}})",
         {1, 0, 0, std::nullopt}},
        {"range keys on the root are not read",
         R"({"stats":{"subscribers":1},"starting":"2026-08-20","ending":"2026-09-18"})",
         {1, 0, 0, std::nullopt}},
        {"very large but finite counts are kept", R"({"stats":{"subscribers":"1e300"}})", {1e300, 0, 0, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KitStrategy::stats(reply(row.body)), row.expected);
    }

    // An absent, null or unreadable subscriber count gives this one error, as does a stats value
    // that is no object. "1e999" belongs here because it is beyond the range of a double, unlike
    // the 1e300 accepted above.
    const ProviderError missing = ProviderError::parseFailed(provider, "stats.subscribers was missing or not a number");
    for (const char* body : {R"({"subscribers":40})", R"({"stats":[{"subscribers":40}]})", R"({"stats":"40"})",
                             R"({"stats":{"new_subscribers":5}})", R"({"stats":{"subscribers":null}})",
                             R"({"stats":{"subscribers":"forty"}})", R"({"stats":{"subscribers":"1e999"}})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(test::providerErrorOf([&] { (void)KitStrategy::stats(reply(body)); }), missing);
    }
}

// Without a range the identity is an empty value and not a missing one. Both extra windows are
// still listed, with 0 for the counts the reply left out.
TEST_F(KitFetch, identityIsPresentEvenWithoutARange) {
    answer(Reply::json(R"({"stats":{"subscribers":7}})"));
    const UsageSnapshot snapshot = fetch();
    EXPECT_EQ(snapshot.identity, AccountIdentity{});
    EXPECT_EQ(snapshot.extraWindows[0].used, 0);
    EXPECT_EQ(snapshot.extraWindows[1].used, 0);
}

TEST_F(KitFetch, unsuccessfulRepliesAndUnreadableBodies) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        answer(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    // The two added bodies are valid JSON but have no object at the top, and must give the same
    // error as text that cannot be parsed.
    auto bodies = test::unreadableBodies();
    bodies.insert(bodies.end(), {{"an array", R"([{"stats":{"subscribers":1}}])"}, {"a string", R"("stats")"}});
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the response was not a JSON object"));
    }
}

TEST_F(KitFetch, keyChecksAndTransportErrors) {
    // An absent key and one that is only white space must both be refused before a request is
    // made.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("\n \n")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, "Paste a Kit V4 API key."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    // The loop above left a blank key behind. Without a real one, fetch would stop at the key
    // check and never reach the transport error.
    context.secret = "kit_v4_key";
    answer(Reply::error(HTTPAPIError::transport("connection reset")));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
