// Upstash: the database list, at most ten stats requests in turn, and the window the billed days give.
#include "Providers/Upstash/UpstashDescriptor.hpp"
#include "Providers/Upstash/UpstashStrategy.hpp"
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

const std::string statsAddress = "https://api.upstash.com/v2/redis/stats/";

std::string databasesBody(int count) {
    std::string body = "[";
    for (int i = 1; i <= count; ++i) {
        body += (i > 1 ? "," : "") + std::string(R"({"database_id":"db-)") + std::to_string(i) +
                R"(","database_name":"redis )" + std::to_string(i) + R"("})";
    }
    return body + "]";
}

class UpstashFetch : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"Europe/London"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-03-30T12:00:00+01:00");
    FetchContext context =
        test::providerContext(UpstashDescriptor::descriptor(), http, now, "up_key\n", "  ops@example.com ");

    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
    UsageSnapshot fetch() const { return UpstashStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

TEST_F(UpstashFetch, listsThenReadsEachDatabaseInTurn) {
    http->enqueue(Reply::json(test::providerFixture("Upstash", "databases.json")));
    for (const char* id : {"db-1", "db-2", "db-3"}) {
        http->enqueue(Reply::json(test::providerFixture("Upstash", std::string("stats-") + id + ".json")));
    }
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].url(), "https://api.upstash.com/v2/redis/databases");
    EXPECT_EQ(requests[1].url(), statsAddress + "db-1");
    EXPECT_EQ(requests[2].url(), statsAddress + "db-2");
    EXPECT_EQ(requests[3].url(), statsAddress + "db-3");
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Basic b3BzQGV4YW1wbGUuY29tOnVwX2tleQ=="}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
    }

    // Billed days 27th to 30th; the window follows from the earliest of them. Day texts are read by
    // their first ten characters; the two databases named "cache" share one total.
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.windowDays, 4);
    EXPECT_EQ(summary.daily,
              (std::vector<DailySpend>{{dateAt("2026-03-27T00:00:00Z"), 0.01, 0, std::nullopt},
                                       {dateAt("2026-03-28T00:00:00Z"), 0.12, 0, std::nullopt},
                                       {dateAt("2026-03-29T00:00:00Z"), 0.3, 0, std::nullopt},
                                       {dateAt("2026-03-30T00:00:00+01:00"), 0.05 + 0.2, 0, std::nullopt}}));
    EXPECT_EQ(summary.windowValue, 0.01 + 0.12 + 0.3 + (0.05 + 0.2));
    EXPECT_EQ(summary.todayValue, 0.05 + 0.2);
    EXPECT_EQ(summary.topLabel, "cache");
    EXPECT_EQ(summary.topLabelTitle, "Top database");
    EXPECT_EQ(summary.source, "Upstash's per database daily billing, $1.73 month to date");
    EXPECT_EQ(summary.unit, UsageUnit::usd);
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);

    EXPECT_EQ(snapshot.used, summary.todayValue) << "today's spend, not the month to date";
    EXPECT_EQ(snapshot.identity, (AccountIdentity{"ops@example.com", "3 databases", std::nullopt}));
    EXPECT_EQ(snapshot.providerID, ProviderID::upstash);
    EXPECT_EQ(snapshot.sourceLabel, "upstash.daily-billing");
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
}

TEST_F(UpstashFetch, atMostTenDatabasesAreRead) {
    struct Row {
        int listed;
        std::size_t statsRequests;
        const char* organization;
    };
    for (const Row& row : {Row{12, 10, "12 databases"}, Row{10, 10, "10 databases"}, Row{1, 1, "redis 1"}}) {
        SCOPED_TRACE(row.listed);
        reset();
        http->enqueue(Reply::json(databasesBody(row.listed)));
        http->always(statsAddress, Reply::json(R"({"dailybilling":[]})"));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(http->requestCount(), row.statsRequests + 1);
        EXPECT_EQ(http->lastRequest().url(), statsAddress + "db-" + std::to_string(row.statsRequests));
        EXPECT_EQ(snapshot.identity->organization, row.organization);
    }

    // One database without a name is known by its id.
    reset();
    http->enqueue(Reply::json(R"([{"database_id":"db-x","database_name":7}])"));
    http->enqueue(Reply::json(R"({"dailybilling":[{"x":"2026-03-30","y":1}]})"));
    const UsageSnapshot snapshot = fetch();
    EXPECT_EQ(snapshot.identity->organization, "db-x");
    EXPECT_EQ(snapshot.spendSummary->topLabel, "db-x");
}

TEST_F(UpstashFetch, anyFailingRequestFailsTheWholeFetch) {
    for (const std::size_t failing : {std::size_t{0}, std::size_t{3}}) {
        for (const test::StatusCase& row : test::statusCases("Upstash", now)) {
            SCOPED_TRACE(std::string(row.name) + (failing == 0 ? " on the list" : " on the third stats request"));
            reset();
            if (failing > 0) {
                http->enqueue(Reply::json(databasesBody(5)));
                http->enqueue(Reply::json(R"({"dailybilling":[{"x":"2026-03-30","y":1}]})"));
                http->enqueue(Reply::json(R"({"dailybilling":[{"x":"2026-03-30","y":1}]})"));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            EXPECT_EQ(http->requestCount(), failing + 1) << "later databases are not asked";
        }
    }
}

TEST_F(UpstashFetch, unusableBodies) {
    const ProviderError noDatabases = ProviderError::notAvailable("Upstash", "this key can see no Redis databases");
    std::vector<std::pair<std::string, std::string>> lists = {
        {"an object", R"({"databases":[{"database_id":"db-1"}]})"},
        {"a list holding a non-object", R"([{"database_id":"db-1"}, "db-2"])"},
        {"ids of the wrong type", R"([{"database_id":1},{"database_id":["db"]}])"},
    };
    for (const auto& entry : test::unreadableBodies()) {
        lists.emplace_back(entry);
    }
    for (const auto& [name, body] : lists) {
        SCOPED_TRACE(std::string("list: ") + name);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), noDatabases);
        EXPECT_EQ(http->requestCount(), 1u);
    }

    std::vector<std::pair<std::string, std::string>> stats = {{"an array", "[]"}, {"a number", "12"}};
    for (const auto& entry : test::unreadableBodies()) {
        stats.emplace_back(entry);
    }
    for (const auto& [name, body] : stats) {
        SCOPED_TRACE(std::string("stats: ") + name);
        reset();
        http->enqueue(Reply::json(databasesBody(2)));
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Upstash", "the response was not a JSON object"));
        EXPECT_EQ(http->requestCount(), 2u);
    }

    // Mistyped fields inside an object are simply not counted.
    reset();
    http->enqueue(Reply::json(databasesBody(1)));
    http->enqueue(Reply::json(R"({"dailybilling":{"x":"2026-03-30","y":1},"total_monthly_billing":"lots"})"));
    const UsageSnapshot quiet = fetch();
    EXPECT_EQ(quiet.spendSummary->windowDays, 1);
    EXPECT_EQ(quiet.spendSummary->source, "Upstash's per database daily billing, $0.00 month to date");

    // Sums that overflow are refused, the month to date as much as the days.
    for (const char* body : {R"({"dailybilling":[{"x":"2026-03-30","y":1.7e308}],"total_monthly_billing":1})",
                             R"({"dailybilling":[],"total_monthly_billing":1.7e308})"}) {
        SCOPED_TRACE(body);
        reset();
        http->enqueue(Reply::json(databasesBody(2)));
        http->enqueue(Reply::json(body));
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Upstash", "the figures were too large to read"));
    }
}

TEST_F(UpstashFetch, idsGoIntoThePathAsOneSegment) {
    http->enqueue(Reply::json(R"([{"database_id":"a/../b?c#d"}])"));
    http->enqueue(Reply::json(R"({"dailybilling":[]})"));
    (void)fetch();
    EXPECT_EQ(http->lastRequest().url(), statsAddress + "a%2F..%2Fb%3Fc%23d");

    // An id that would climb out of the path is refused before anything is sent for it.
    reset();
    http->enqueue(Reply::json(R"([{"database_id":".."}])"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Upstash", "could not build the stats URL for .."));
    EXPECT_EQ(http->requestCount(), 1u);
}

TEST(UpstashSummary, theWindowFollowsTheBilledDays) {
    const Calendar calendar = test::calendarIn("America/Santiago");
    const Date now = dateAt("2025-09-08T09:00:00-03:00");
    const detail::LabelTotals none;
    struct Row {
        const char* name;
        detail::LocalDays::Sums daily;
        int64_t windowDays;
        double windowValue;
    };
    const Row rows[] = {
        {"no billed day: today alone", {}, 1, 0},
        // Santiago's 7 September starts at 01:00: the day after the skipped midnight counts once.
        {"across the skipped midnight",
         {{dateAt("2025-09-06T00:00:00-04:00"), 1}, {dateAt("2025-09-07T01:00:00-03:00"), 2}},
         3,
         3},
        {"billed 45 days ago: 30 days, the older days left out",
         {{dateAt("2025-07-25T00:00:00-04:00"), 100}, {dateAt("2025-09-08T00:00:00-03:00"), 4}},
         30,
         4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = UpstashStrategy::summarize(row.daily, none, 0, now, calendar);
        EXPECT_EQ(summary.windowDays, row.windowDays);
        EXPECT_EQ(summary.daily.size(), static_cast<std::size_t>(row.windowDays));
        EXPECT_EQ(summary.windowValue, row.windowValue);
        EXPECT_EQ(summary.daily.back().day, dateAt("2025-09-08T00:00:00-03:00"));
        EXPECT_FALSE(summary.topLabel.has_value());
    }
    const SpendSummary across = UpstashStrategy::summarize(rows[1].daily, none, 0, now, calendar);
    EXPECT_EQ(across.daily[1], (DailySpend{dateAt("2025-09-07T01:00:00-03:00"), 2, 0, std::nullopt}));

    // Equal database totals: the one met first leads.
    detail::LabelTotals tied;
    tied.add("orders", 1);
    tied.add("carts", 1);
    EXPECT_EQ(UpstashStrategy::summarize({}, tied, 12.345, now, calendar).topLabel, "orders");
    EXPECT_EQ(UpstashStrategy::summarize({}, tied, 12.345, now, calendar).source,
              "Upstash's per database daily billing, $12.35 month to date");
}

TEST_F(UpstashFetch, bothValuesAreNeededBeforeAnythingIsSent) {
    const ProviderError noKey = ProviderError::missingCredentials("Upstash", "Paste an Upstash management API key.");
    const ProviderError noEmail = ProviderError::missingCredentials(
        "Upstash", "Add the email you sign in to Upstash with. The Management API takes both.");
    const std::tuple<std::optional<std::string>, std::optional<std::string>, ProviderError> rows[] = {
        {std::nullopt, "ops@example.com", noKey},
        {"\n", std::nullopt, noKey},
        {"up_key", std::nullopt, noEmail},
        {"up_key", "   ", noEmail},
    };
    for (const auto& [key, email, expected] : rows) {
        context.secret = key;
        context.secondarySecret = email;
        EXPECT_EQ(failure(), expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

} // namespace
} // namespace tw
