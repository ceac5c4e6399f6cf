// Credential kinds: fields, hints and summaries.
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Providers/CredentialKind.hpp"
#include "Providers/EndpointDoc.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw {
namespace {

// Checks what CredentialKind derives from each of its cases, and how EndpointDoc prints and
// decodes. Two helpers build fields that differ in title and public mark, so a row varies only in
// what it tests. The table tests build kinds through the factory functions, loop over the rows and
// name the row in a trace, and their EXPECT checks let later rows run after a failure. The tests
// share no state and can run in any order.
CredentialField field(std::string title) {
    return CredentialField{std::move(title), "sk-…", "Make a key in the console.", std::nullopt, false, {}};
}

// A value that names an account or a site rather than unlocking it.
CredentialField named(std::string title) {
    CredentialField out = field(std::move(title));
    // Set after field() has filled the rest, so swapping field for named in a row changes the
    // public mark and nothing else.
    out.isPublic = true;
    return out;
}

// Rows fill this by position and nine bools stand side by side, so swapping two members would
// still compile and silently change what each row claims.
struct KindRow {
    const char* name;
    CredentialKind kind;
    bool hasPrimaryField;
    bool hasSecondaryField;
    bool needsSecret;
    // Not the same as needsSecret: oauthConnect has no field and needs no secret, yet its primary
    // secret is read.
    bool readsPrimary;
    // True for keyWithConnect although it has no secondary field, so a second secret can be read
    // without there being a field to type it in.
    bool readsSecondary;
    bool eitherSuffices;
    bool secondaryIsPublic;
    bool needsConnect;
    bool offersOptionalConnect;
    // Comes from the third argument of apiKeyWithOptionalConnect; the second argument is its
    // summary.
    std::optional<std::string> connectAdds;
    std::optional<std::string> summary;
};

TEST(CredentialKind, derivedPropertiesOfEveryCase) {
    // The pair appears twice because its last argument decides eitherSuffices: false gives true,
    // and true gives false. The second pair also has a named second field, which is what turns
    // secondaryIsPublic on.
    const KindRow rows[] = {
        {"apiKey", CredentialKind::apiKey(field("Key")), true, false, true, true, false, false, false, false, false,
         std::nullopt, std::nullopt},
        {"pair, either", CredentialKind::apiKeyPair(field("Id"), field("Secret"), false), true, true, true, true, true,
         true, false, false, false, std::nullopt, std::nullopt},
        {"pair, both", CredentialKind::apiKeyPair(field("Key"), named("Shop"), true), true, true, true, true, true,
         false, true, false, false, std::nullopt, std::nullopt},
        {"localProbe", CredentialKind::localProbe("Reads local logs."), false, false, false, false, false, false, false,
         false, false, std::nullopt, "Reads local logs."},
        {"oauthConnect", CredentialKind::oauthConnect("Sign in."), false, false, false, true, false, false, false, true,
         false, std::nullopt, "Sign in."},
        {"keyWithConnect", CredentialKind::apiKeyWithOptionalConnect(field("Key"), "Connect.", "Adds history."), true,
         false, true, true, true, false, false, false, true, "Adds history.", "Connect."},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.kind.primaryField().has_value(), row.hasPrimaryField);
        EXPECT_EQ(row.kind.secondaryField().has_value(), row.hasSecondaryField);
        EXPECT_EQ(row.kind.needsSecret(), row.needsSecret);
        EXPECT_EQ(row.kind.readsPrimarySecret(), row.readsPrimary);
        EXPECT_EQ(row.kind.readsSecondarySecret(), row.readsSecondary);
        EXPECT_EQ(row.kind.eitherFieldSuffices(), row.eitherSuffices);
        EXPECT_EQ(row.kind.secondaryIsPublic(), row.secondaryIsPublic);
        EXPECT_EQ(row.kind.needsConnect(), row.needsConnect);
        EXPECT_EQ(row.kind.offersOptionalConnect(), row.offersOptionalConnect);
        // Both sides are optionals, so a kind with nothing to add must return no value; an empty
        // string would not match.
        EXPECT_EQ(row.kind.connectAdds(), row.connectAdds);
        EXPECT_EQ(row.kind.summary(), row.summary);
    }
    // The pair hands back its own two fields, in their places.
    const CredentialKind pair = CredentialKind::apiKeyPair(field("Id"), field("Secret"), false);
    // The loop only sees whether a field is present. Two different titles also catch a pair that
    // returns its fields swapped.
    EXPECT_EQ(pair.primaryField()->title, "Id");
    EXPECT_EQ(pair.secondaryField()->title, "Secret");
}

// The public mark follows the field, not its position or the pair's last argument: Shop is public
// in second place, Account in first, and Team is public though either value would do.
TEST(CredentialKind, onlyAFieldMarkedAsNotSecretIsPublic) {
    struct Row {
        const char* name;
        CredentialKind kind;
        bool primaryIsPublic;
        bool secondaryIsPublic;
    };
    const Row rows[] = {
        // Both values required, both secrets: neither may be shown as typed.
        {"key and secret", CredentialKind::apiKeyPair(field("Key"), field("Secret"), true), false, false},
        {"key and shop", CredentialKind::apiKeyPair(field("Key"), named("Shop"), true), false, true},
        {"account and token", CredentialKind::apiKeyPair(named("Account"), field("Token"), true), true, false},
        {"either of two", CredentialKind::apiKeyPair(field("Token"), named("Team"), false), false, true},
        {"one key", CredentialKind::apiKey(named("Id")), true, false},
        {"key with connect", CredentialKind::apiKeyWithOptionalConnect(named("Id"), "Connect.", "History."), true,
         false},
        {"local", CredentialKind::localProbe("Reads logs."), false, false},
        {"browser", CredentialKind::oauthConnect("Sign in."), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The local and browser kinds have no field to ask, so both calls must answer false for
        // them.
        EXPECT_EQ(row.kind.primaryIsPublic(), row.primaryIsPublic);
        EXPECT_EQ(row.kind.secondaryIsPublic(), row.secondaryIsPublic);
    }
}

// Blanks, tabs and newlines count as nothing typed. With the last pair argument false, " " and "b"
// satisfy the kind; with it true, "a" and two spaces do not. A key with optional connect looks at
// the primary alone, so "x" in second place does not help it. Kinds without fields are satisfied
// by empty values.
TEST(CredentialKind, isSatisfiedByTypedValues) {
    struct Row {
        const char* name;
        CredentialKind kind;
        const char* primary;
        const char* secondary;
        bool satisfied;
    };
    const Row rows[] = {
        {"key typed", CredentialKind::apiKey(field("Key")), "sk-1", "", true},
        {"key of blanks and newlines", CredentialKind::apiKey(field("Key")), "  \n\t ", "", false},
        {"connect key of blanks", CredentialKind::apiKeyWithOptionalConnect(field("K"), "c", "a"), " \n", "x", false},
        {"connect key typed", CredentialKind::apiKeyWithOptionalConnect(field("K"), "c", "a"), "k", "", true},
        {"either: secondary alone", CredentialKind::apiKeyPair(field("A"), field("B"), false), " ", "b", true},
        {"either: primary alone", CredentialKind::apiKeyPair(field("A"), field("B"), false), "a", "", true},
        {"either: none", CredentialKind::apiKeyPair(field("A"), field("B"), false), " ", "\n", false},
        {"both: blank secondary", CredentialKind::apiKeyPair(field("A"), field("B"), true), "a", "  ", false},
        {"both: both typed", CredentialKind::apiKeyPair(field("A"), field("B"), true), "a", "b", true},
        {"localProbe empty", CredentialKind::localProbe("s"), "", "", true},
        {"oauthConnect empty", CredentialKind::oauthConnect("s"), "", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.kind.isSatisfied(row.primary, row.secondary), row.satisfied);
    }
}

TEST(CredentialKind, equalityComparesCaseAndEveryPayload) {
    // The two pairs differ only in the last argument, so equality has to include it.
    EXPECT_NE(CredentialKind::apiKeyPair(field("A"), field("B"), true),
              CredentialKind::apiKeyPair(field("A"), field("B"), false));
    EXPECT_EQ(CredentialKind::apiKeyPair(field("A"), field("B"), true),
              CredentialKind::apiKeyPair(field("A"), field("B"), true));
    // The texts are identical, so only the case can tell these two apart.
    EXPECT_NE(CredentialKind::localProbe("s"), CredentialKind::oauthConnect("s"));
    CredentialField withSteps = field("A");
    // field() leaves steps empty, so this one entry is the whole difference between the two keys.
    withSteps.steps = {"Open settings"};
    EXPECT_NE(CredentialKind::apiKey(field("A")), CredentialKind::apiKey(withSteps));
    CredentialField withLink = field("A");
    withLink.obtainURL = "https://example.com/keys";
    // Compares the fields directly, without a kind around them.
    EXPECT_NE(field("A"), withLink);
}

TEST(EndpointDoc, displayAndStrictRecord) {
    const EndpointDoc doc{"GET", "https://api.example.com/v1/{org}/usage", "Spend per day"};
    // The {org} placeholder is printed as it stands, not filled in.
    EXPECT_EQ(doc.display(), "GET https://api.example.com/v1/{org}/usage");

    const std::string text = JSONEncoder().encode(doc);
    // Checks the round trip by value, so the test does not depend on member order or spacing in
    // the encoded text.
    EXPECT_EQ(JSONDecoder().decode<EndpointDoc>(text), doc);

    try {
        (void)JSONDecoder().decode<EndpointDoc>(R"({"method":"GET","url":"u"})");
        // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL() << "a record without purpose decoded";
    } catch (const DecodingError& error) {
        EXPECT_TRUE(error.isKeyNotFound());
        EXPECT_EQ(error.key()->stringValue, "purpose");
    }
    // Here purpose is present but a number: it must be refused, not turned into the text "1".
    EXPECT_THROW((void)JSONDecoder().decode<EndpointDoc>(R"({"method":"GET","url":"u","purpose":1})"), DecodingError);
}

} // namespace
} // namespace tw
