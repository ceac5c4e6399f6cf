/*
 * Checks how an account derives the names of its keychain entries and how its tags are cleaned and
 * matched. The keychain test changes the override on one account step by step, so its expectations
 * depend on that order. The two tag tests run small tables, where SCOPED_TRACE names the failing
 * entry.
 */
#include "Config/AccountConfig.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The text must be a valid UUID, since the parse result is dereferenced unchecked.
AccountConfig accountWithID(std::string_view uuidText) {
    AccountConfig account;
    account.id = *UUID::fromString(uuidText);
    account.providerID = ProviderID::stripe;
    account.label = "Stripe";
    return account;
}

TEST(AccountConfig, keychainNamesUseTheLowerCaseIDUnlessOverridden) {
    AccountConfig account = accountWithID("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(account.keychainReference(), "tallywick.6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(account.secondaryKeychainReference(), "tallywick.6f9619ff-8b86-d011-b42d-00c04fc964ff.secondary");

    account.keychainReferenceOverride = "team-key";
    EXPECT_EQ(account.keychainReference(), "team-key");
    // The secondary name is the primary one plus ".secondary", so it follows the override too.
    EXPECT_EQ(account.secondaryKeychainReference(), "team-key.secondary");
    // The static forms ignore the override.
    EXPECT_EQ(AccountConfig::keychainReference(account.id), "tallywick.6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(AccountConfig::secondaryKeychainReference(account.id),
              "tallywick.6f9619ff-8b86-d011-b42d-00c04fc964ff.secondary");

    // Presence decides, not content: an empty override is the empty name.
    account.keychainReferenceOverride = "";
    EXPECT_EQ(account.keychainReference(), "");
    EXPECT_EQ(account.secondaryKeychainReference(), ".secondary");
}

// White space inside a tag survives, as in "client work". A text with nothing but white space
// gives no tag at all, not an empty one.
TEST(AccountConfig, normalizeTagTrimsBothEndsOnly) {
    const struct {
        const char* typed;
        std::optional<std::string> stored;
    } cases[] = {
        {"  client work\n", "client work"},
        {"\u00a0Ops\u3000", "Ops"}, // non-breaking and ideographic spaces are white space too
        {"Beta", "Beta"},
        {" \t \t", std::nullopt},
        {"", std::nullopt},
        {"\n\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(AccountConfig::normalizeTag(c.typed), c.stored);
    }
}

TEST(AccountConfig, hasTagIgnoresCaseButNotSpacing) {
    AccountConfig account = accountWithID("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_FALSE(account.hasTag("work"));

    account.tags = {"Personal", "Work", "Straße"};
    // "STRASSE" matches "Straße" only under full case folding, which turns ß into ss; lowering
    // each letter would miss it.
    for (const char* tag : {"Work", "work", "WORK", "wOrK", "STRASSE"}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(account.hasTag(tag));
    }
    // The whole tag has to match: a prefix, a longer word, an outer space or an empty text does
    // not.
    for (const char* tag : {" work", "work ", "wor", "Works", ""}) {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(account.hasTag(tag));
    }
}

} // namespace
} // namespace tw
