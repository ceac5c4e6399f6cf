// ClickHouse Cloud: choosing the organisation, the clamped window and the report's totals.
#include "Providers/ClickHouseCloud/ClickHouseCloudDescriptor.hpp"
#include "Providers/ClickHouseCloud/ClickHouseCloudStrategy.hpp"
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

const std::string organizationsAddress = "https://api.clickhouse.cloud/v1/organizations";
const char* const oneOrganization = R"({"result":[{"id":"org-1","name":"Acme"}]})";

class ClickHouseCloudFetch : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"Europe/London"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-03-30T12:00:00+01:00");
    FetchContext context =
        test::providerContext(ClickHouseCloudDescriptor::descriptor(), http, now, "key-id\n", " key-secret ");

    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
    UsageSnapshot fetch() const { return ClickHouseCloudStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

TEST_F(ClickHouseCloudFetch, picksTheOrganisationThenReadsItsReport) {
    context.windowDays = 7;
    http->enqueue(Reply::json(test::providerFixture("ClickHouseCloud", "organizations.json")));
    http->enqueue(Reply::json(test::providerFixture("ClickHouseCloud", "usageCost.json")));
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url(), organizationsAddress);
    EXPECT_EQ(test::addressOf(requests[1]), organizationsAddress + "/org-1/usageCost");
    // Seven days ending today, as local days across the spring change.
    EXPECT_EQ(test::queryOf(requests[1]),
              (std::vector<URLQueryItem>{{"from_date", "2026-03-24"}, {"to_date", "2026-03-30"}}));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Basic a2V5LWlkOmtleS1zZWNyZXQ="}}));
        EXPECT_EQ(request.request.timeout, 15);
    }

    const SpendSummary& summary = *snapshot.spendSummary;
    ASSERT_EQ(summary.daily.size(), 7u);
    EXPECT_EQ(summary.daily[0], (DailySpend{dateAt("2026-03-24T00:00:00Z"), 10, 0, std::nullopt}));
    EXPECT_EQ(summary.daily[1].value, 0);
    EXPECT_EQ(summary.daily[5], (DailySpend{dateAt("2026-03-29T00:00:00Z"), 6.5, 0, std::nullopt}));
    EXPECT_EQ(summary.daily[6], (DailySpend{dateAt("2026-03-30T00:00:00+01:00"), 1.5, 0, std::nullopt}));
    EXPECT_EQ(summary.todayValue, 1.5);
    // The service's grand total wins over the 18 of the days.
    EXPECT_EQ(summary.windowValue, 40.5);
    EXPECT_EQ(snapshot.used, 40.5);
    // Entries are not filtered by the window: the 100 of 1 March counts for its service.
    EXPECT_EQ(summary.topLabel, "warehouse");
    EXPECT_EQ(summary.topLabelTitle, "Top service");
    EXPECT_EQ(summary.windowDays, 7);
    EXPECT_EQ(summary.unit, UsageUnit::credits);
    EXPECT_EQ(summary.source, "ClickHouse Cloud's usage cost report, in ClickHouse Credits");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);

    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Acme Analytics", std::nullopt}));
    EXPECT_EQ(snapshot.unit, UsageUnit::credits);
    EXPECT_EQ(snapshot.providerID, ProviderID::clickhouseCloud);
    EXPECT_EQ(snapshot.sourceLabel, "clickhouse-cloud.usage-cost");
    EXPECT_EQ(snapshot.fetchedAt, now);
}

TEST_F(ClickHouseCloudFetch, thePinChoosesByNameOrIdElseTheFirst) {
    struct Row {
        std::optional<std::string> pin;
        const char* chosen;
    };
    const Row rows[] = {
        {std::nullopt, "org-1"}, {"  ", "org-1"},    {"side project", "org-2"}, {" SIDE PROJECT\n", "org-2"},
        {"org-2", "org-2"},      {"ORG-2", "org-1"}, {"nobody", "org-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pin.value_or("(none)"));
        reset();
        context.overrides.clear();
        if (row.pin) {
            context.overrides["organization"] = *row.pin;
        }
        http->enqueue(Reply::json(test::providerFixture("ClickHouseCloud", "organizations.json")));
        http->enqueue(Reply::json(R"({"result":{"costs":[]}})"));
        (void)fetch();
        EXPECT_EQ(test::addressOf(http->lastRequest()), organizationsAddress + "/" + row.chosen + "/usageCost");
    }

    // An id outside the path characters stays one segment.
    reset();
    http->enqueue(Reply::json(R"({"result":[{"id":"org/1 ü?"}]})"));
    http->enqueue(Reply::json(R"({"result":{}})"));
    const UsageSnapshot snapshot = fetch();
    EXPECT_EQ(test::addressOf(http->lastRequest()), organizationsAddress + "/org%2F1%20%C3%BC%3F/usageCost");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(ClickHouseCloudFetch, theWindowIsClampedToOneTo31Days) {
    struct Row {
        int64_t windowDays;
        const char* from;
        std::size_t entries;
    };
    for (const Row& row :
         {Row{90, "2026-02-28", 31}, Row{31, "2026-02-28", 31}, Row{0, "2026-03-30", 1}, Row{-4, "2026-03-30", 1}}) {
        SCOPED_TRACE(row.windowDays);
        reset();
        context.windowDays = row.windowDays;
        http->enqueue(Reply::json(oneOrganization));
        http->enqueue(Reply::json(R"({"result":{"costs":[{"date":"2026-03-30","totalCHC":2}]}})"));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::queryOf(http->lastRequest())[0], (URLQueryItem{"from_date", row.from}));
        EXPECT_EQ(snapshot.spendSummary->daily.size(), row.entries);
        EXPECT_EQ(snapshot.spendSummary->windowDays, static_cast<int64_t>(row.entries));
        // Without a grand total the window is the sum of the days.
        EXPECT_EQ(snapshot.used, 2);
    }
}

TEST(ClickHouseCloudSummary, daysAreLocalAndTiesGoToTheFirstService) {
    struct Row {
        const char* zone;
        const char* now;
        const char* lastDay;
    };
    const std::string body = R"({"result":{"costs":[
        {"date":"2025-09-07","entityName":"zeta","totalCHC":3},
        {"date":"2025-09-06","entityName":"alpha","totalCHC":"3"},
        {"date":"2025-09-07","entityName":"alpha","totalCHC":true}],"grandTotalCHC":"n/a"}})";
    const HTTPResponse response(200, {}, {body.begin(), body.end()});
    const Calendar santiago = test::calendarIn("America/Santiago");
    const SpendSummary summary =
        ClickHouseCloudStrategy::summarize(response, 2, dateAt("2025-09-07T18:00:00-03:00"), santiago);
    // The skipped midnight: the 7th starts at 01:00. A boolean reads as a number, as everywhere.
    EXPECT_EQ(summary.daily, (std::vector<DailySpend>{{dateAt("2025-09-06T00:00:00-04:00"), 3, 0, std::nullopt},
                                                      {dateAt("2025-09-07T01:00:00-03:00"), 4, 0, std::nullopt}}));
    EXPECT_EQ(summary.windowValue, 7) << "an unreadable grand total gives way to the days";
    EXPECT_EQ(summary.todayValue, 4);
    EXPECT_EQ(summary.topLabel, "alpha") << "alpha's 4 beats zeta's 3";

    const std::string tied = R"({"result":{"costs":[{"date":"2026-09-17","entityName":"zeta","totalCHC":2},
        {"date":"2026-09-17","entityName":"alpha","totalCHC":2}]}})";
    const Calendar losAngeles = test::calendarIn("America/Los_Angeles");
    // 02:00 UTC on the 18th is still the 17th in Los Angeles.
    const SpendSummary west = ClickHouseCloudStrategy::summarize(HTTPResponse(200, {}, {tied.begin(), tied.end()}), 1,
                                                                 dateAt("2026-09-18T02:00:00Z"), losAngeles);
    EXPECT_EQ(west.todayValue, 4);
    EXPECT_EQ(west.topLabel, "zeta");
}

TEST_F(ClickHouseCloudFetch, errorsOfEitherRequest) {
    for (const bool onReport : {false, true}) {
        for (const test::StatusCase& row : test::statusCases("ClickHouse Cloud", now)) {
            SCOPED_TRACE(std::string(row.name) + (onReport ? " on the report" : " on the list"));
            reset();
            if (onReport) {
                http->enqueue(Reply::json(oneOrganization));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            EXPECT_EQ(http->requestCount(), onReport ? 2u : 1u);
        }
    }

    const ProviderError notObject =
        ProviderError::parseFailed("ClickHouse Cloud", "the response was not a JSON object");
    std::vector<std::pair<std::string, std::string>> bodies = {{"an array", R"([{"id":"org-1"}])"}};
    for (const auto& entry : test::unreadableBodies()) {
        bodies.emplace_back(entry);
    }
    for (const auto& [name, body] : bodies) {
        for (const bool onReport : {false, true}) {
            SCOPED_TRACE(name + (onReport ? " report" : " list"));
            reset();
            if (onReport) {
                http->enqueue(Reply::json(oneOrganization));
            }
            http->enqueue(Reply::json(body));
            EXPECT_EQ(failure(), notObject);
        }
    }

    const ProviderError noOrganizations =
        ProviderError::notAvailable("ClickHouse Cloud", "this key can see no organizations");
    for (const char* body : {R"({"result":[]})", R"({"status":200})", R"({"result":{"id":"org-1"}})",
                             R"({"result":[{"name":"Acme"}]})", R"({"result":[{"id":"","name":"Acme"}]})",
                             R"({"result":[{"id":42}]})", R"({"result":[{"id":"org-1"}, "org-2"]})"}) {
        SCOPED_TRACE(body);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), noOrganizations);
        EXPECT_EQ(http->requestCount(), 1u);
    }
}

TEST_F(ClickHouseCloudFetch, mistypedReportsAndHugeNumbers) {
    struct Row {
        const char* name;
        const char* body;
        double used;
    };
    const Row rows[] = {
        {"result of the wrong type", R"({"result":[1,2]})", 0},
        {"costs of the wrong type", R"({"result":{"costs":{"date":"2026-03-30","totalCHC":1}}})", 0},
        {"a grand total as text", R"({"result":{"grandTotalCHC":"12.25","costs":[]}})", 12.25},
        {"a grand total beyond a double as text", R"({"result":{"grandTotalCHC":"1e999","costs":[]}})", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueue(Reply::json(oneOrganization));
        http->enqueue(Reply::json(row.body));
        EXPECT_EQ(fetch().used, row.used);
    }

    reset();
    http->enqueue(Reply::json(oneOrganization));
    http->enqueue(Reply::json(R"({"result":{"costs":[{"date":"2026-03-30","totalCHC":1.7e308},
        {"date":"2026-03-30","totalCHC":1.7e308}]}})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("ClickHouse Cloud", "the figures were too large to read"));
}

TEST_F(ClickHouseCloudFetch, bothValuesAreNeededBeforeAnythingIsSent) {
    const ProviderError noID =
        ProviderError::missingCredentials("ClickHouse Cloud", "Paste the ClickHouse Cloud key ID.");
    const ProviderError noSecret =
        ProviderError::missingCredentials("ClickHouse Cloud", "Add the key secret that goes with this key ID.");
    const std::tuple<std::optional<std::string>, std::optional<std::string>, ProviderError> rows[] = {
        {std::nullopt, "key-secret", noID},
        {" ", "key-secret", noID},
        {"key-id", std::nullopt, noSecret},
        {"key-id", "\n\t", noSecret},
    };
    for (const auto& [id, secret, expected] : rows) {
        context.secret = id;
        context.secondarySecret = secret;
        EXPECT_EQ(failure(), expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

} // namespace
} // namespace tw
