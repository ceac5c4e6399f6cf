// Neon compute time: the exact requests, which pins skip the list, how a project is chosen, the
// project id as one path segment, the quota arithmetic and every failure.
#include "Foundation/TimeZone.hpp"
#include "Providers/Neon/NeonDescriptor.hpp"
#include "Providers/Neon/NeonStrategy.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

const std::string provider = "Neon";
const std::string projects = "https://console.neon.tech/api/v2/projects";
const ProviderError noProjects = ProviderError::notAvailable(provider, "this key can see no projects");

test::ProviderFixture fixture(std::optional<std::string> key = "\tnapi_key ") {
    return test::ProviderFixture({"console.neon.tech"}, std::move(key));
}

HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

std::string detail(std::string_view project) {
    return R"({"project":{)" + std::string(project) + "}}";
}

TEST(NeonStrategy, listsProjectsThenReadsTheFirstProject) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("Neon/projects.json")));
    f.http->enqueue(Reply::json(test::providerFixture("Neon/project.json")));
    const UsageSnapshot snapshot = NeonStrategy().fetch(f.context);

    const std::vector<test::RecordedRequest> sent = f.http->requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url(), projects);
    EXPECT_EQ(sent[1].url(), projects + "/spring-dew-41207893");
    for (const test::RecordedRequest& request : sent) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                               {"Authorization", "Bearer napi_key"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
    }

    const Date end = test::dateAt("2026-04-01T00:00:00Z");
    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::neon);
    EXPECT_EQ(snapshot.used, 27000);
    EXPECT_EQ(snapshot.limit, 36000);
    EXPECT_EQ(snapshot.remaining, 9000);
    EXPECT_EQ(snapshot.unit, UsageUnit::percent);
    EXPECT_EQ(snapshot.resetsAt, end);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "neon.compute-time");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "storefront", "launch"}));
    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"active-time", "Active time", 86400, std::nullopt,
                                                                UsageUnit::requests, end}}));
    EXPECT_FALSE(snapshot.spendSummary.has_value());
}

TEST(NeonStrategy, aPinOfLettersNumbersAndHyphensSkipsTheList) {
    struct Row {
        std::string name;
        std::optional<std::string> pin;
        size_t requests;
        std::string detailPath; // after ".../projects/"
    };
    std::vector<Row> rows = {
        {"no override", std::nullopt, 2, "spring-dew-41207893"},
        {"a blank override", "  \n", 2, "spring-dew-41207893"},
        {"an id, trimmed", " quiet-lake-77120345\n", 1, "quiet-lake-77120345"},
        {"a name of letters is taken as an id", "storefront", 1, "storefront"},
        {"a lone hyphen", "-", 1, "-"},
        {"letters of other scripts, encoded", "\xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0-1", 1, "%D0%B1%D0%B0%D0%B7%D0%B0-1"},
        {"numbers of other kinds, encoded", "\xE2\x85\xAB\xC2\xBD", 1, "%E2%85%AB%C2%BD"},
        {"a name with a blank, ignoring case", "analytics db", 2, "quiet-lake-77120345"},
        {"a name with an underscore and a dot", "MY_STAGING.DB", 2, "misty-pine-10293847"},
        {"a pin matching nothing reads the first", "no such project!", 2, "spring-dew-41207893"},
    };
    // Outside text with path syntax never reaches the path: it is matched against the list (and
    // matches nothing here), or is made of letters and goes in as one encoded segment.
    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        const bool letters = unsafe.text == "caf\xC3\xA9";
        rows.push_back({"a pin holding " + unsafe.name, unsafe.text, letters ? 1u : 2u,
                        letters ? unsafe.encoded : "spring-dew-41207893"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        if (row.pin) {
            f.context.overrides = {{"project", *row.pin}};
        }
        if (row.requests == 2) {
            f.http->enqueue(Reply::json(test::providerFixture("Neon/projects.json")));
        }
        f.http->enqueue(Reply::json(detail(R"("compute_time_seconds":1)")));
        (void)NeonStrategy().fetch(f.context);
        ASSERT_EQ(f.http->requestCount(), row.requests);
        if (row.requests == 2) {
            EXPECT_EQ(f.http->requests().front().url(), projects);
        }
        EXPECT_EQ(f.http->lastRequest().url(), projects + "/" + row.detailPath);
    }
}

TEST(NeonStrategy, listedIdsGoIntoThePathAsOneSegment) {
    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        SCOPED_TRACE(unsafe.name);
        auto f = fixture();
        f.http->enqueue(Reply::json(R"({"projects":[{"id":)" + nlohmann::json(unsafe.text).dump() + "}]}"));
        f.http->enqueue(Reply::json(detail(R"("compute_time_seconds":1)")));
        if (unsafe.encoded.empty()) {
            EXPECT_EQ(test::fetchError(NeonStrategy(), f.context),
                      ProviderError::parseFailed(provider, "could not build the project URL for " + unsafe.text));
            EXPECT_EQ(f.http->requestCount(), 1u);
        } else {
            (void)NeonStrategy().fetch(f.context);
            EXPECT_EQ(f.http->lastRequest().url(), projects + "/" + unsafe.encoded);
        }
    }
}

TEST(NeonStrategy, firstProjectIDChoosesByNameThenIdInListOrder) {
    const std::string list = R"({"projects":[{"id":"p1","name":"Alpha"},{"id":"p.2","name":"p1"},)"
                             R"({"id":"p3","name":"ALPHA"},{"name":"nameless"},{"id":"","name":"empty"}]})";
    struct Row {
        const char* name;
        std::string body;
        std::optional<std::string> pin;
        std::optional<std::string> expected; // absent: "this key can see no projects"
    };
    const Row rows[] = {
        {"no pin", list, std::nullopt, "p1"},
        {"a name ignoring case, the earliest wins", list, " alpha ", "p1"},
        {"an id, exactly", list, "p.2", "p.2"},
        {"an id in another case matches nothing", list, "P.2", "p1"},
        {"a name that is another project's id: the earlier project wins", list, "p1", "p1"},
        {"the chosen project has no id", list, "NAMELESS", std::nullopt},
        {"the chosen project has an empty id", list, "empty", std::nullopt},
        {"an empty list", R"({"projects":[]})", std::nullopt, std::nullopt},
        {"no list", R"({"pagination":{}})", std::nullopt, std::nullopt},
        {"a list of another type", R"({"projects":{"id":"p1"}})", std::nullopt, std::nullopt},
        {"a list holding a non-object", R"({"projects":[{"id":"p1"},"p2"]})", std::nullopt, std::nullopt},
        {"a numeric id", R"({"projects":[{"id":7}]})", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(NeonStrategy::firstProjectID(reply(row.body), row.pin), *row.expected);
        } else {
            try {
                (void)NeonStrategy::firstProjectID(reply(row.body), row.pin);
                ADD_FAILURE() << "a project was chosen";
            } catch (const ProviderError& error) {
                EXPECT_EQ(error, noProjects);
            }
        }
    }
}

TEST(NeonStrategy, projectDetailReadsQuotaPeriodAndActiveTime) {
    using Project = NeonStrategy::Project;
    const TimeZone::ScopedOverride zone("America/New_York");
    struct Row {
        const char* name;
        std::string body;
        Project expected;
    };
    const Row rows[] = {
        {"every member",
         detail(R"("compute_time_seconds":100,"active_time_seconds":"50","settings":{"quota":{"compute_time_seconds":)"
                R"(3600}},"consumption_period_end":"2026-04-01T00:00:00Z","name":"db","owner":{"subscription_type":)"
                R"("scale"})"),
         Project{100, 50, 3600, test::dateAt("2026-04-01T00:00:00Z"), "db", "scale"}},
        {"nothing readable", detail(""), Project{}},
        {"a quota of 0 is no quota", detail(R"("settings":{"quota":{"compute_time_seconds":0}})"), Project{}},
        {"a negative quota is no quota", detail(R"("settings":{"quota":{"compute_time_seconds":-1}})"), Project{}},
        {"compute time as words counts 0", detail(R"("compute_time_seconds":"lots")"), Project{}},
        {"members of other types", detail(R"("name":5,"owner":"scale","consumption_period_end":17,"settings":[])"),
         Project{}},
        {"a day-only period end", detail(R"("consumption_period_end":"2026-04-01")"),
         Project{0, std::nullopt, std::nullopt, test::dateAt("2026-04-01T00:00:00-04:00"), std::nullopt, std::nullopt}},
        {"huge figures", detail(R"("compute_time_seconds":1e308,"active_time_seconds":-1e308)"),
         Project{1e308, -1e308, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NeonStrategy::project(reply(row.body)), row.expected);
    }
}

TEST(NeonStrategy, snapshotArithmeticAndWindows) {
    struct Row {
        const char* name;
        std::string body;
        std::optional<double> limit;
        std::optional<double> remaining;
        size_t windows;
    };
    const Row rows[] = {
        {"above the quota leaves 0",
         detail(R"("compute_time_seconds":5000,"settings":{"quota":{)"
                R"("compute_time_seconds":3600}})"),
         3600, 0, 0},
        {"no quota: no limit or remaining", detail(R"("compute_time_seconds":5000,"active_time_seconds":0)"),
         std::nullopt, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.context.overrides = {{"project", "p-1"}};
        f.http->enqueue(Reply::json(row.body));
        const UsageSnapshot snapshot = NeonStrategy().fetch(f.context);
        EXPECT_EQ(snapshot.used, 5000);
        EXPECT_EQ(snapshot.limit, row.limit);
        EXPECT_EQ(snapshot.remaining, row.remaining);
        EXPECT_EQ(snapshot.extraWindows.size(), row.windows);
        EXPECT_EQ(snapshot.identity, (AccountIdentity{}));
    }
}

TEST(NeonStrategy, failuresGiveTheirOwnErrors) {
    const ProviderError notObject = ProviderError::parseFailed(provider, "the response was not a JSON object");
    struct Row {
        std::string name;
        std::string body;
        ProviderError expected;
    };
    std::vector<Row> rows = {
        {"no project object", R"({"projects":[]})",
         ProviderError::parseFailed(provider, "the response carried no project")},
        {"a project of another type", R"({"project":"p-1"})",
         ProviderError::parseFailed(provider, "the response carried no project")},
        {"a negative compute time beside a huge quota",
         detail(R"("compute_time_seconds":-1.7e308,"settings":{"quota":{"compute_time_seconds":1.7e308}})"),
         ProviderError::parseFailed(provider, "the figures were too large to read")},
    };
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back({name, body, notObject});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE("detail: " + row.name);
        auto f = fixture();
        f.context.overrides = {{"project", "p-1"}};
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(NeonStrategy(), f.context), row.expected);
    }
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        SCOPED_TRACE("list: " + name);
        auto f = fixture();
        f.http->enqueue(Reply::json(body));
        EXPECT_EQ(test::fetchError(NeonStrategy(), f.context), notObject);
        EXPECT_EQ(f.http->requestCount(), 1u);
    }

    const std::function<test::ProviderFixture()> make = [] { return fixture(); };
    test::expectStatusMapping(NeonStrategy(), make, {}, provider);
    test::expectStatusMapping(NeonStrategy(), make, {Reply::json(test::providerFixture("Neon/projects.json"))},
                              provider);

    auto f = fixture("\n");
    EXPECT_EQ(test::fetchError(NeonStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Neon API key."));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
