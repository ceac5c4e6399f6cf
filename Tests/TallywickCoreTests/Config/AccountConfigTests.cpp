// Account records: keychain item names, overrides, tags and their JSON form.
#include "Config/AccountConfig.hpp"

#include "Foundation/Clock.hpp"
#include "Support/ConfigJSON.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The id text must parse, since the result is dereferenced unchecked. createdAt keeps its default,
// so a test that compares a record after a trip through JSON sets a whole-second date itself.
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
    // The secondary name is the primary name plus ".secondary", whichever way the primary was
    // obtained; the override cases below rely on the same rule.
    EXPECT_EQ(account.secondaryKeychainReference(), "tallywick.6f9619ff-8b86-d011-b42d-00c04fc964ff.secondary");

    // An override replaces the entire name, including the "tallywick." prefix and the id.
    account.keychainReferenceOverride = "team-key";
    EXPECT_EQ(account.keychainReference(), "team-key");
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

TEST(AccountConfig, normalizeTagTrimsBothEndsOnly) {
    // A result of nullopt means nothing was left after trimming, so a blank tag is never returned
    // as an empty string. White space inside the text stays, as in "client work".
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

    // "STRASSE" finds "Straße" because the comparison folds ß to ss. Lowering each character on
    // its own would leave "strasse" and "straße" different.
    account.tags = {"Personal", "Work", "Straße"};
    for (const char* tag : {"Work", "work", "WORK", "wOrK", "STRASSE"}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(account.hasTag(tag));
    }
    // The whole tag has to match: neither side is trimmed, a prefix such as "wor" is not enough,
    // and the empty string matches none of these tags.
    for (const char* tag : {" work", "work ", "wor", "Works", ""}) {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(account.hasTag(tag));
    }
}

TEST(AccountConfig, decodingFillsEveryOptionalKeyWithItsDefault) {
    // createdAt falls back to the current time when its key is absent. The clock has to be fixed
    // before decoding for the exact comparison below to hold.
    const Clock::ScopedOverride clock(test::dateAt("2026-05-01T12:00:00Z"));
    // Just the two required keys are given, plus an unknown one whose value is ignored whatever
    // its type.
    const auto account = test::decodedConfigJSON<AccountConfig>(
        R"({"id": "6f9619ff-8b86-d011-b42d-00c04fc964ff", "providerID": "stripe", "unknownKey": [1]})");
    EXPECT_EQ(account.id, *UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(account.providerID, ProviderID::stripe);
    // Without a label the account shows its provider's identifier. The second record below gets
    // "anthropic-admin" the same way from a null label.
    EXPECT_EQ(account.label, "stripe");
    EXPECT_TRUE(account.enabled);
    EXPECT_TRUE(account.alertsEnabled);
    EXPECT_TRUE(account.countsInTotals);
    EXPECT_EQ(account.createdAt, test::dateAt("2026-05-01T12:00:00Z"));
    EXPECT_EQ(account.clientGroup, std::nullopt);
    EXPECT_TRUE(account.tags.empty());
    EXPECT_TRUE(account.overrides.empty());
    EXPECT_EQ(account.keychainReferenceOverride, std::nullopt);

    // null reads like absence; present values are taken as they are.
    const auto nulls = test::decodedConfigJSON<AccountConfig>(
        R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "anthropic-admin", "label": null,
            "enabled": false, "alertsEnabled": null, "tags": null, "overrides": null, "clientGroup": null})");
    EXPECT_EQ(nulls.label, "anthropic-admin");
    // The one optional key with a real value here. It shows that the nulls around it do not reset
    // a value that was given.
    EXPECT_FALSE(nulls.enabled);
    EXPECT_TRUE(nulls.alertsEnabled);
    // An id written in upper case still names its keychain items in lower case.
    EXPECT_EQ(nulls.keychainReference(), "tallywick.6f9619ff-8b86-d011-b42d-00c04fc964ff");
}

TEST(AccountConfig, decodingFailsOnAnythingItCannotTrustNamingTheKey) {
    // The failure text is the kind of error followed by the path to the value, with array
    // positions written as "Index 1". A missing required key gives keyNotFound and a null one
    // valueNotFound. A wrong JSON type gives typeMismatch, while a string that cannot be turned
    // into the value gives dataCorrupted. Provider identifiers are case-sensitive, so "Stripe"
    // falls in the last group, and the number 1 does not pass for a boolean.
    const struct {
        const char* json;
        const char* failure;
    } cases[] = {
        {R"({"providerID": "stripe"})", "keyNotFound id"},
        {R"({"id": null, "providerID": "stripe"})", "valueNotFound id"},
        {R"({"id": "not-a-uuid", "providerID": "stripe"})", "dataCorrupted id"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF"})", "keyNotFound providerID"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "Stripe"})", "dataCorrupted providerID"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe", "enabled": "yes"})",
         "typeMismatch enabled"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe", "countsInTotals": 1})",
         "typeMismatch countsInTotals"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe", "label": 5})", "typeMismatch label"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe", "tags": ["a", 2]})",
         "typeMismatch tags.Index 1"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe", "overrides": {"site": 3}})",
         "typeMismatch overrides.site"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe", "createdAt": "yesterday"})",
         "dataCorrupted createdAt"},
        // The file's date form has whole seconds only.
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe",
             "createdAt": "2026-01-31T09:15:00.5Z"})",
         "dataCorrupted createdAt"},
        {R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe",
             "keychainReferenceOverride": false})",
         "typeMismatch keychainReferenceOverride"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The complete string is compared, so a decoder that fails for the right reason but
        // reports the wrong key is caught too.
        EXPECT_EQ(test::decodingFailure<AccountConfig>(c.json), c.failure);
    }
}

TEST(AccountConfig, roundTripsThroughTheFileForm) {
    AccountConfig bare = accountWithID("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The file form keeps whole seconds, so a date with a fraction could not come back equal.
    bare.createdAt = test::dateAt("2026-01-31T09:15:00Z");
    const std::string text = test::encodedConfigJSON(bare);
    // Unset optionals are left out of the text altogether, not written as null. Reading would
    // accept either form, so the round trip alone would not notice a change.
    EXPECT_EQ(text.find("clientGroup"), std::string::npos);
    EXPECT_EQ(text.find("keychainReferenceOverride"), std::string::npos);
    // The id is written in upper case although keychain names use the lower-case form. The two
    // spellings serve different places and must not be unified.
    EXPECT_NE(text.find(R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF")"), std::string::npos);
    EXPECT_EQ(test::decodedConfigJSON<AccountConfig>(text), bare);

    AccountConfig full = bare;
    full.label = "Shop \"EU\" / ünïcode";
    full.enabled = false;
    full.alertsEnabled = false;
    full.countsInTotals = false;
    // An empty string is a value of its own and has to survive as one. If the writer dropped it,
    // the reader would return nullopt and the records would differ. The same goes for the empty
    // override below.
    full.clientGroup = "";
    // Tags are a list: neither the order nor the repeated "Zeta" may be changed by saving.
    full.tags = {"Zeta", "alpha", "Zeta"};
    full.overrides = {{"region", "eu"}, {"host", "api.example.com"}};
    full.keychainReferenceOverride = "";
    EXPECT_EQ(test::decodedConfigJSON<AccountConfig>(test::encodedConfigJSON(full)), full);
}

} // namespace
} // namespace tw
