// The rules every account form applies to a provider's settings: when a typed value is enough, what
// a form starts from for a stored account, and what reaches the account's overrides.
#include "Providers/AccountSettings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tw {
namespace {

using Map = std::map<std::string, std::string>;

SettingField text(std::string key, bool required = false) {
    return SettingField{std::move(key), "Title", "", "", false, required, {}};
}

SettingField host(std::string key) {
    return SettingField{std::move(key), "Address", "", "", true, true, {}};
}

SettingField mode() {
    return SettingField{"mode", "Mode", "", "", false, false, {{"", "Live"}, {"sandbox", "Sandbox"}}};
}

TEST(AccountSettings, aValueIsUsableByItsKind) {
    struct Row {
        const char* name;
        SettingField field;
        const char* value;
        bool usable;
    };
    const Row rows[] = {
        {"optional left empty", text("project"), "  ", true},
        {"required left empty", text("project", true), " \n", false},
        {"required typed", text("project", true), "p-1", true},
        {"host typed with scheme and path", host("store"), " https://Shop.Example.com/shop ", true},
        {"host without a dot", host("store"), "localhost", false},
        {"a secret pasted for a host", host("store"), "cs_0123456789abcdef", false},
        {"choice not set", mode(), "", true},
        {"choice of the set", mode(), "sandbox", true},
        {"choice outside the set", mode(), "staging", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AccountSettings::isUsable(row.field, row.value), row.usable);
    }
    const std::vector<SettingField> fields = {host("store"), text("currency")};
    EXPECT_FALSE(AccountSettings::areUsable(fields, {}));
    EXPECT_FALSE(AccountSettings::areUsable(fields, {{"currency", "EUR"}}));
    EXPECT_TRUE(AccountSettings::areUsable(fields, {{"store", "shop.example.com"}}));
}

TEST(AccountSettings, formsStartFromTheStoredValuesAndWriteOnlyDeclaredKeys) {
    const std::vector<SettingField> fields = {host("store"), text("currency"), mode()};
    // A value under the host's key that names no host (an older build kept a second key there) is
    // not offered for editing; everything else is, and undeclared keys are not.
    const Map stored = {{"store", "cs_secret"}, {"currency", "EUR"}, {"claudeVersion", "9"}};
    EXPECT_EQ(AccountSettings::load(fields, stored), (Map{{"currency", "EUR"}}));
    EXPECT_EQ(AccountSettings::load(fields, {{"store", "shop.example.com"}}), (Map{{"store", "shop.example.com"}}));

    // Saving trims, removes what was emptied and leaves keys no field declares alone, so the
    // unusable stored value goes away with the first save.
    Map overrides = stored;
    AccountSettings::apply(fields, {{"store", " shop.example.com "}, {"currency", " "}, {"mode", "sandbox"}},
                           overrides);
    EXPECT_EQ(overrides, (Map{{"store", "shop.example.com"}, {"mode", "sandbox"}, {"claudeVersion", "9"}}));

    // A new account gets the typed values only, and nothing a provider does not declare.
    EXPECT_EQ(AccountSettings::overrides(fields, {{"store", "shop.example.com"}, {"mode", ""}, {"other", "x"}}),
              (Map{{"store", "shop.example.com"}}));
}

TEST(AccountSettings, requiredOnesSitWithTheKeysAndChoicesFollowTheStoredValue) {
    const std::vector<SettingField> fields = {text("currency"), host("store"), mode()};
    ASSERT_EQ(AccountSettings::required(fields).size(), 1u);
    EXPECT_EQ(AccountSettings::required(fields).front().key, "store");
    ASSERT_EQ(AccountSettings::advanced(fields).size(), 2u);
    EXPECT_EQ(AccountSettings::advanced(fields).front().key, "currency");
    for (const auto& [value, index] :
         std::map<std::string, size_t>{{"", 0}, {"sandbox", 1}, {" Sandbox ", 1}, {"live", 0}, {"unknown", 0}}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(AccountSettings::choiceIndex(mode(), value), index);
    }
}

} // namespace
} // namespace tw
