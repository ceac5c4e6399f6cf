// RunPod: the three billing lists in order, the fixed window and the first failure ending the fetch.
#include "Providers/RunPod/RunPodDescriptor.hpp"
#include "Providers/RunPod/RunPodStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Runs the RunPod strategy against queued replies and checks both the requests it sends and the
// snapshot it builds. One fetch asks for the three lists in the order of this array, adds their
// amounts per local day and names the list with the largest positive total. Replies are queued in
// that same order, so a test's first reply belongs to pods, its second to endpoints and its third
// to networkvolumes. A failed request ends the fetch, while a body that cannot be used merely adds
// nothing.
const char* const listNames[] = {"pods", "endpoints", "networkvolumes"};

// London in April: the fixed 30-day window holds the spring change of 29 March.
class RunPodFetch : public test::StrategyFetch<RunPodStrategy> {
protected:
    // The clock reads 14:00 UTC, an hour behind London's summer time, so a mix-up of local and UTC
    // time changes the expected values. The blanks around the key must be gone from the
    // Authorization header.
    RunPodFetch()
        : StrategyFetch("Europe/London", dateAt("2026-04-10T15:00:00+01:00"), RunPodDescriptor::descriptor(),
                        "\trp_key  ") {}
};

TEST_F(RunPodFetch, readsTheThreeListsInOrderAndAddsTheirDays) {
    for (const char* list : listNames) {
        http->enqueue(Reply::json(test::providerFixture("RunPod", std::string(list) + ".json")));
    }
    context.windowDays = 7; // the account's window changes nothing
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(listNames[i]);
        EXPECT_EQ(requests[i].method(), "GET");
        EXPECT_EQ(test::addressOf(requests[i]), std::string("https://rest.runpod.io/v1/billing/") + listNames[i]);
        // Thirty local days including today: 12 to 31 March gives 20, 1 to 10 April gives 10. The
        // first midnight falls before the clock change and so equals 00:00 UTC. The end is the
        // current moment, not the end of the day.
        EXPECT_EQ(test::queryOf(requests[i]), (std::vector<URLQueryItem>{{"startTime", "2026-03-12T00:00:00Z"},
                                                                         {"endTime", "2026-04-10T14:00:00Z"},
                                                                         {"bucketSize", "day"}}));
        EXPECT_EQ(
            requests[i].request.headers,
            (std::map<std::string, std::string>{{"Accept", "application/json"}, {"Authorization", "Bearer rp_key"}}));
        EXPECT_EQ(requests[i].request.timeout, 15);
    }

    const SpendSummary& summary = *snapshot.spendSummary;
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-03-12T00:00:00Z"));
    // Today's midnight is already in summer time, 23:00 UTC on 9 April. Stepping by fixed 24-hour
    // days from 12 March would miss it by an hour, because 29 March lasts only 23.
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-04-10T00:00:00+01:00"));
    // The change day is one entry of its own.
    EXPECT_EQ(summary.daily[17], (DailySpend{dateAt("2026-03-29T00:00:00Z"), 3, 0, std::nullopt}));
    // Entries count from 12 March, so index 17 is 29 March and index 28 is 9 April, the day before
    // today.
    EXPECT_EQ(summary.daily[28].value, 0.25);
    // Today: 1.25 at 00:30 local (23:30 UTC the day before), -0.5 from endpoints, 0.1 + 0.2 from volumes;
    // the lists' day sums are added as they are, never brought to cents.
    const double today = 1.25 + -0.5 + (0.1 + 0.2);
    // Doubles are compared exactly here, so the expected value repeats the grouping of the
    // additions: the two volume amounts are summed first, and 0.1 + 0.2 is not precisely 0.3.
    EXPECT_EQ(summary.todayValue, today);
    EXPECT_EQ(snapshot.used, today);
    // A day the lists report outside the 30 shown (1 February) still counts in the window's value;
    // a record without a time counts only for its list.
    EXPECT_EQ(summary.windowValue, 2 + 3 + 0.25 + today);
    EXPECT_EQ(summary.topLabel, "pods");
    EXPECT_EQ(summary.topLabelTitle, "Biggest line");
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.source, "RunPod's billing API");
    EXPECT_EQ(summary.unit, UsageUnit::usd);
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);

    EXPECT_EQ(snapshot.providerID, ProviderID::runpod);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.sourceLabel, "runpod.billing");
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.identity || snapshot.limit || snapshot.remaining);
}

// The label is an optional: with no positive total it has no value at all, which differs from an
// empty text. In the tie, the number 1 and the text "1" count the same, and pods wins by being
// read first.
TEST_F(RunPodFetch, theBiggestLineAmongPositiveTotals) {
    struct Row {
        const char* name;
        const char* bodies[3];
        std::optional<std::string> top;
    };
    const Row rows[] = {
        {"three empty lists", {"[]", "[]", "[]"}, std::nullopt},
        {"equal totals: the list read first", {R"([{"amount":1}])", R"([{"amount":"1"}])", "[]"}, "pods"},
        {"zero and negative totals never lead",
         {R"([{"amount":-1,"time":"2026-04-10T10:00:00Z"}])", R"([{"amount":0}])", "[]"},
         std::nullopt},
        {"a record without a time can decide it",
         {R"([{"amount":1,"time":"2026-04-10T10:00:00Z"}])", "[]", R"([{"amount":5}])"},
         "networkvolumes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        for (const char* body : row.bodies) {
            http->enqueue(Reply::json(body));
        }
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.spendSummary->topLabel, row.top);
        // Quiet days are still listed, so even three empty lists yield the full 30 entries.
        EXPECT_EQ(snapshot.spendSummary->daily.size(), 30u);
    }
}

// Lists before the failing one succeed with real money, which shows that a partial sum is not
// returned. With failing = 1, pods answers, endpoints fails and exactly two requests are counted.
TEST_F(RunPodFetch, theFirstFailingListEndsTheFetch) {
    for (std::size_t failing = 0; failing < 3; ++failing) {
        for (const test::StatusCase& row : test::statusCases("RunPod", now)) {
            SCOPED_TRACE(std::string(listNames[failing]) + ": " + row.name);
            reset();
            for (std::size_t i = 0; i < failing; ++i) {
                http->enqueue(Reply::json(R"([{"amount":1,"time":"2026-04-10T10:00:00Z"}])"));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            EXPECT_EQ(http->requestCount(), failing + 1) << "no later list is asked";
        }
    }

    // A transport error ends it the same way.
    reset();
    // Pods succeeds and endpoints loses its connection, hence two requests. The error leaves the
    // fetch as an HTTPAPIError.
    http->enqueue(Reply::json("[]"));
    http->enqueue(Reply::error(HTTPAPIError::transport("connection reset")));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
    EXPECT_EQ(http->requestCount(), 2u);
}

TEST_F(RunPodFetch, unusableListsContributeNothing) {
    // Each body takes the place of the pods list. One stray element discards its whole list,
    // including the valid 5 before it, so only the 2 from endpoints remains.
    std::vector<std::pair<std::string, std::string>> bodies = {
        {"an object", R"({"amount":5,"time":"2026-04-10T10:00:00Z"})"},
        {"a list with a non-object", R"([{"amount":5,"time":"2026-04-10T10:00:00Z"}, 5])"},
        {"mistyped fields", R"([{"amount":{"usd":5},"time":"2026-04-10T10:00:00Z"},{"amount":[1],"time":7}])"},
        {"text beyond a double", R"([{"amount":"1e999","time":"2026-04-10T10:00:00Z"}])"},
    };
    for (const auto& [name, body] : test::unreadableBodies()) {
        bodies.emplace_back(name, body);
    }
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        reset();
        http->enqueue(Reply::json(body));
        http->enqueue(Reply::json(R"([{"amount":2,"time":"2026-04-10T10:00:00Z"}])"));
        http->enqueue(Reply::json("[]"));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.used, 2);
        EXPECT_EQ(snapshot.spendSummary->windowValue, 2);
        EXPECT_EQ(snapshot.spendSummary->topLabel, "endpoints");
    }

    // Amounts whose sum overflows are refused rather than shown as infinite.
    reset();
    // Either amount alone fits a double, whose limit is about 1.8e308. Only adding the two lists
    // goes past it.
    http->enqueue(Reply::json(R"([{"amount":1.7e308,"time":"2026-04-10T10:00:00Z"}])"));
    http->enqueue(Reply::json(R"([{"amount":1.7e308,"time":"2026-04-10T11:00:00Z"}])"));
    http->enqueue(Reply::json("[]"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("RunPod", "the figures were too large to read"));
}

TEST_F(RunPodFetch, westOfUTCAndTheSkippedMidnight) {
    struct Row {
        const char* zone;
        const char* now;
        const char* start;
        const char* recordTime;
        const char* recordDay;
    };
    // In Los Angeles it is still 19:00 on 17 September, so the window starts on 19 August and the
    // record counts for the 17th. In Santiago the clocks skip from 00:00 to 01:00 on 7 September,
    // so that day starts at 01:00-03:00; the record's 00:30-04:00 is 01:30 by the new offset and
    // belongs to it.
    const Row rows[] = {
        {"America/Los_Angeles", "2026-09-18T02:00:00Z", "2026-08-19T07:00:00Z", "2026-09-18T01:00:00Z",
         "2026-09-17T00:00:00-07:00"},
        {"America/Santiago", "2025-09-20T12:00:00-03:00", "2025-08-22T04:00:00Z", "2025-09-07T00:30:00-04:00",
         "2025-09-07T01:00:00-03:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        // Has to be a named variable: a temporary would end with this statement, before the fetch
        // works out its days.
        const TimeZone::ScopedOverride local(row.zone);
        reset();
        context.now = dateAt(row.now);
        http->enqueue(Reply::json(std::string(R"([{"amount":4,"time":")") + row.recordTime + R"("}])"));
        http->enqueue(Reply::json("[]"));
        http->enqueue(Reply::json("[]"));
        const SpendSummary summary = *fetch().spendSummary;
        EXPECT_EQ(test::queryOf(http->requests()[0])[0], (URLQueryItem{"startTime", row.start}));
        // Only one record has an amount, so the first entry that is not zero is the day it was
        // assigned to.
        const auto day = std::find_if(summary.daily.begin(), summary.daily.end(),
                                      [](const DailySpend& entry) { return entry.value != 0; });
        ASSERT_NE(day, summary.daily.end());
        EXPECT_EQ(day->day, dateAt(row.recordDay));
        EXPECT_EQ(summary.daily.size(), 30u);
    }
}

TEST_F(RunPodFetch, aBlankKeySendsNothing) {
    // An absent key and a blank one get the same hint. The count is checked after both, so neither
    // sent a request.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("RunPod", "Paste a RunPod API key."));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

} // namespace
} // namespace tw
