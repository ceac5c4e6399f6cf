// The configuration record: account order, tags, defaults and migration.
#include "Config/AppConfig.hpp"

#include "Support/ConfigJSON.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The id is not set here, so a test that needs two accounts to share one copies it across itself.
AccountConfig account(std::string label, std::vector<std::string> tags = {}, bool enabled = true) {
    AccountConfig a;
    a.providerID = ProviderID::stripe;
    a.label = std::move(label);
    a.tags = std::move(tags);
    a.enabled = enabled;
    return a;
}

// Reduces accounts to their labels, so that a failed order check prints something readable.
std::vector<std::string> labels(const std::vector<AccountConfig>& accounts) {
    std::vector<std::string> out;
    for (const AccountConfig& a : accounts) {
        out.push_back(a.label);
    }
    return out;
}

TEST(AppConfig, moveAccountsFollowsAListDrag) {
    using Labels = std::vector<std::string>;
    // The destination is a gap counted in the list before anything is removed. Moving A from 0 to
    // 3 means the gap before D; once A is out, that gap is at index 2, giving B, C, A, D. For
    // positions 0 and 3 moved to 2, only A lies before the gap, so the pair lands at index 1: B,
    // A, D, C. Moved accounts keep their relative order. Destinations outside the list act as its
    // nearest end, and source positions past the end are ignored.
    const struct {
        const char* name;
        std::set<int64_t> from;
        int64_t to;
        Labels expected;
    } table[] = {
        {"first to before last", {0}, 3, {"B", "C", "A", "D"}},
        {"last to front", {3}, 0, {"D", "A", "B", "C"}},
        {"two to the end", {1, 2}, 4, {"A", "D", "B", "C"}},
        {"onto itself", {1}, 1, {"A", "B", "C", "D"}},
        {"just after itself", {1}, 2, {"A", "B", "C", "D"}},
        {"far past the end", {2}, 10, {"A", "B", "D", "C"}},
        {"negative destination", {2}, -1, {"C", "A", "B", "D"}},
        {"nothing", {}, 2, {"A", "B", "C", "D"}},
        {"only past the end", {4, 9}, 0, {"A", "B", "C", "D"}},
        {"past-the-end positions beside real ones", {0, 7, 8}, 3, {"B", "C", "A", "D"}},
        {"split selection to the middle", {0, 3}, 2, {"B", "A", "D", "C"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        AppConfig config;
        // The list is rebuilt for each row because moveAccounts changes it in place.
        config.accounts = {account("A"), account("B"), account("C"), account("D")};
        config.moveAccounts(c.from, c.to);
        EXPECT_EQ(labels(config.accounts), c.expected);
    }
}

TEST(AppConfig, allTagsKeepsTheFirstSpellingAndSortsIgnoringCase) {
    AppConfig config;
    EXPECT_TRUE(config.allTags().empty());

    // "Ops" comes first in account order, so it stands for the later "ops" and "OPS".
    config.accounts = {account("1", {"Ops"}), account("2", {"ops", "Beta"}), account("3", {"OPS"}),
                       account("4", {"alpha", "Beta "})};
    // Case-insensitive order puts "alpha" before "Beta" (byte order would not); a trailing space makes a
    // different tag, since nothing is trimmed here.
    EXPECT_EQ(config.allTags(), (std::vector<std::string>{"alpha", "Beta", "Beta ", "Ops"}));
}

TEST(AppConfig, accountLookupAndEnabledAccounts) {
    AppConfig config;
    AccountConfig first = account("first");
    AccountConfig twin = account("twin");
    // Two accounts now share an id, which the record does not prevent. Lookup returns the earlier
    // one in the list.
    twin.id = first.id;
    config.accounts = {account("off", {}, false), first, twin};

    EXPECT_EQ(config.account(first.id)->label, "first");
    EXPECT_FALSE(config.account(UUID()).has_value());
    // The filter keeps list order and does not merge accounts with equal ids, so the twin is still
    // listed.
    EXPECT_EQ(labels(config.enabledAccounts()), (std::vector<std::string>{"first", "twin"}));

    // Iterates by reference, since copies would leave the stored accounts enabled.
    for (AccountConfig& a : config.accounts) {
        a.enabled = false;
    }
    EXPECT_TRUE(config.enabledAccounts().empty());
}

TEST(AppConfig, emptyObjectReadsAsTheFirstLayout) {
    const AppConfig fresh;
    // A new record starts at version 2, but a file that does not state its version reads as 1.
    // Using the member's default for a missing key would pass old files off as current.
    EXPECT_EQ(fresh.schemaVersion, 2);
    for (const char* json : {"{}", R"({"schemaVersion": null, "syncVersion": null, "accounts": null,
                                       "display": null, "alerts": null, "launchAtLogin": null})"}) {
        SCOPED_TRACE(json);
        const auto decoded = test::decodedConfigJSON<AppConfig>(json);
        EXPECT_EQ(decoded.schemaVersion, 1);
        AppConfig expected;
        // The version is the one field in which a decoded empty object differs from a fresh
        // record; the comparison below covers the rest.
        expected.schemaVersion = 1;
        EXPECT_EQ(decoded, expected);
    }
    // A partial settings object keeps the defaults of its missing keys.
    const auto partial = test::decodedConfigJSON<AppConfig>(R"({"display": {"showLabels": true}, "alerts": {}})");
    EXPECT_TRUE(partial.display.showLabels);
    // refreshInterval was not in the partial object, so it must keep its default even though its
    // neighbour was given.
    EXPECT_EQ(partial.display.refreshInterval, 600);
    EXPECT_EQ(partial.alerts, AlertSettings{});
}

// A bad account is not skipped: in the first row the valid account before it is lost with it, and
// decoding fails. The path grows with the nesting, from "accounts" through "Index 1" to
// "providerID", so the message names the exact element.
TEST(AppConfig, oneBadAccountOrStrictSettingFailsTheWholeRecord) {
    const struct {
        const char* json;
        const char* failure;
    } cases[] = {
        {R"({"accounts": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe"},
                          {"id": "7F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "nonesuch"}]})",
         "dataCorrupted accounts.Index 1.providerID"},
        {R"({"accounts": [{"providerID": "stripe"}]})", "keyNotFound accounts.Index 0.id"},
        {R"({"accounts": {}})", "typeMismatch accounts"},
        {R"({"display": {"statusItemStyle": "wide"}})", "dataCorrupted display.statusItemStyle"},
        {R"({"alerts": {"revenueKinds": ["bogus"]}})", "dataCorrupted alerts.revenueKinds.Index 0"},
        {R"({"display": []})", "typeMismatch display"},
        {R"({"schemaVersion": "2"})", "typeMismatch schemaVersion"},
        {R"({"syncVersion": 1.5})", "dataCorrupted syncVersion"},
        {R"({"launchAtLogin": 1})", "typeMismatch launchAtLogin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(test::decodingFailure<AppConfig>(c.json), c.failure);
    }
}

TEST(AppConfig, roundTripsEveryField) {
    AppConfig config;
    config.schemaVersion = 2;
    config.syncVersion = 41;
    AccountConfig first = account("First", {"Ops", "beta"}, false);
    first.createdAt = test::dateAt("2025-12-31T23:59:59Z");
    first.clientGroup = "Acme";
    first.overrides = {{"team", "t-1"}};
    AccountConfig second = account("Second");
    second.providerID = ProviderID::anthropicAdmin;
    // The offset makes this the instant 2026-01-31T22:00:00Z. Equality after the round trip
    // depends on the instant, not on the offset being kept.
    second.createdAt = test::dateAt("2026-02-01T00:00:00+02:00");
    second.keychainReferenceOverride = "shared-key";
    config.accounts = {first, second};
    config.display.mergeIcons = true;
    // The first date is later than the second. Whatever window that produces has to come back from
    // the file equal.
    config.display.spendWindow =
        SpendWindow::fixed(test::dateAt("2025-03-05T00:00:00Z"), test::dateAt("2025-03-01T00:00:00Z"));
    config.alerts.acknowledgedDomains = {"example.com@2026-06-01T00:00:00Z"};
    config.launchAtLogin = true;

    // The comparison is between whole records, so it notices a lost field only if that field was
    // given a non-default value above. Set one here for each new field.
    EXPECT_EQ(test::decodedConfigJSON<AppConfig>(test::encodedConfigJSON(config)), config);
}

} // namespace
} // namespace tw
