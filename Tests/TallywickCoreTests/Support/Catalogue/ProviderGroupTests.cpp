// The catalogue's groups and search: group ids by ledger side and unit, which groups a list fills and
// in what order, and the search over names, identifiers, caveats and endpoints with its trimming,
// case and accent rules.
#include "Support/Catalogue/ProviderGroup.hpp"

#include "Providers/ProviderManifest.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

// Sets only the id, name, ledger side and unit; every other field keeps its default. The group
// tests vary just side and unit, so a shared id and name across several descriptors do no harm
// there.
ProviderDescriptor descriptor(LedgerSide side, UsageUnit unit, ProviderID id = ProviderID::elevenlabs) {
    ProviderDescriptor d;
    d.id = id;
    d.displayName = "Example";
    d.ledgerSide = side;
    d.unit = unit;
    return d;
}

// Reduces groups to their ids in the order given, so one vector comparison checks membership,
// order and duplicates together.
std::vector<std::string> ids(const std::vector<ProviderGroup>& groups) {
    std::vector<std::string> out;
    for (const ProviderGroup& group : groups) {
        out.push_back(group.id);
    }
    return out;
}

TEST(ProviderGroup, allListsTheTenGroupsInCatalogueOrder) {
    // The comparison covers the whole list, so adding, removing or moving a group fails here
    // first. The positions used below follow from it: "percent" is at index 5 and "requests" at
    // index 6.
    EXPECT_EQ(ids(ProviderGroup::all()),
              (std::vector<std::string>{"revenue", "traffic", "domains", "usd", "credits", "percent", "requests",
                                        "characters", "tokens", "contacts"}));
    EXPECT_EQ(ProviderGroup::traffic().title, "Analytics");
    EXPECT_EQ(ProviderGroup::all()[5].title, "Plan quota");
    EXPECT_EQ(ProviderGroup::all()[6].title, "Searches");
    EXPECT_EQ(ProviderGroup::domains().blurb, "Every domain a registrar holds, and when each one lapses.");
    EXPECT_EQ(ProviderGroup::revenue(), ProviderGroup::all().front());
}

// The rows pair a side with units that disagree with it: traffic metered in credits still gives
// "traffic", and domains metered in usd still gives "domains". On the cost side the unit alone
// decides the id, and the result need not be the id of a listed group.
TEST(ProviderGroup, idFollowsTheLedgerSideThenTheCostUnit) {
    struct Case {
        LedgerSide side;
        UsageUnit unit;
        const char* expected;
    };
    const Case cases[] = {
        {LedgerSide::revenue, UsageUnit::usd, "revenue"},
        {LedgerSide::traffic, UsageUnit::visitors, "traffic"},
        {LedgerSide::traffic, UsageUnit::credits, "traffic"},
        {LedgerSide::domains, UsageUnit::domains, "domains"},
        {LedgerSide::domains, UsageUnit::usd, "domains"},
        {LedgerSide::cost, UsageUnit::usd, "usd"},
        {LedgerSide::cost, UsageUnit::percent, "percent"},
        {LedgerSide::cost, UsageUnit::contacts, "contacts"},
        // A cost side metering domains lands in the Domains group; one metering visitors in none.
        {LedgerSide::cost, UsageUnit::domains, "domains"},
        {LedgerSide::cost, UsageUnit::visitors, "visitors"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProviderGroup::idFor(descriptor(c.side, c.unit)), c.expected) << c.expected;
    }
}

// The five descriptors map to tokens, visitors, revenue, tokens and domains. "visitors" is no
// catalogue group and drops out, the two token entries fill one group, and the rest come back in
// the order of all() rather than that of the list.
TEST(ProviderGroup, presentKeepsCatalogueOrderAndDropsEmptyAndUnknownGroups) {
    const std::vector<ProviderDescriptor> list{
        descriptor(LedgerSide::cost, UsageUnit::tokens),  descriptor(LedgerSide::cost, UsageUnit::visitors),
        descriptor(LedgerSide::revenue, UsageUnit::usd),  descriptor(LedgerSide::cost, UsageUnit::tokens),
        descriptor(LedgerSide::cost, UsageUnit::domains),
    };
    EXPECT_EQ(ids(ProviderGroup::present(list)), (std::vector<std::string>{"revenue", "domains", "tokens"}));
    EXPECT_TRUE(ProviderGroup::present({}).empty());
}

// present() drops a descriptor whose id matches no group, so a manifest entry with an unlisted
// cost unit would vanish from the grouped catalogue without an error. A new unit on the cost side
// therefore needs its own group, or this test names the provider that lacks one.
TEST(ProviderGroup, everyManifestDescriptorHasAGroup) {
    std::set<std::string> known;
    for (const ProviderGroup& group : ProviderGroup::all()) {
        known.insert(group.id);
    }
    for (const ProviderDescriptor& d : ProviderManifest::all()) {
        EXPECT_TRUE(known.contains(ProviderGroup::idFor(d))) << d.displayName;
    }
}

// Each query in the field test should be decided by a known field, so the texts overlap little.
// "docs.example" occurs in the documentation address alone and "get" in the endpoint's method
// alone, which lets those two rows prove that neither field is searched.
ProviderDescriptor searchable() {
    ProviderDescriptor d = descriptor(LedgerSide::cost, UsageUnit::credits, ProviderID::blackForestLabs);
    d.displayName = "Black Forest Labs";
    d.caveat = "Reads the Café balance only.";
    // The capital C in the address makes the query "v1/credits" depend on lower-casing the stored
    // text, not just the query.
    d.endpoints = {EndpointDoc{"GET", "https://api.example.test/v1/Credits", "Remaining Balance"}};
    d.docURL = "https://docs.example.test/guide";
    d.allowedHosts = {"api.example.test"};
    return d;
}

// "st-la" can match only through the hyphenated identifier and "st la" only through the display
// name, so the two rows together show that blanks and hyphens are not treated as the same
// character.
TEST(ProviderSearch, matchesEachSearchedField) {
    struct Case {
        const char* query;
        bool expected;
        const char* why;
    };
    const Case cases[] = {
        {"", true, "empty text matches everything"},
        {"  \n\t ", true, "blanks and line ends only"},
        {"forest", true, "display name"},
        {"  FOREST  ", true, "trimmed and lower-cased"},
        {"st-la", true, "kebab-case identifier, hyphen included"},
        {"st la", true, "the display name spelt with a blank"},
        {"café balance", true, "caveat"},
        {"remaining bal", true, "endpoint purpose"},
        {"v1/credits", true, "endpoint address, lower-cased"},
        {"get", false, "the method is never searched"},
        {"docs.example", false, "documentation address is not searched"},
        {"api.example.test/v2", false, "no such address"},
        {"stripe", false, "no field holds it"},
    };
    const ProviderDescriptor d = searchable();
    for (const Case& c : cases) {
        EXPECT_EQ(matches(d, c.query), c.expected) << c.why;
    }
}

TEST(ProviderSearch, accentsCountAndEquivalentSpellingsAreEqual) {
    ProviderDescriptor d = searchable();
    d.caveat = "Cafe\xCC\x81 prices";        // "e" + combining acute
    // The query holds the bytes C3 A9 while the text holds 65 CC 81, so no byte comparison could
    // match them. The result depends on treating canonically equivalent spellings as equal.
    EXPECT_TRUE(matches(d, "caf\xC3\xA9"));  // precomposed é
    EXPECT_FALSE(matches(d, "cafe"));        // would end inside "é"
    EXPECT_FALSE(matches(d, "cafe prices")); // the mark is part of the text
    d.caveat = "CAF\xC3\x89";                // upper-case É lower-cases to é
    EXPECT_TRUE(matches(d, "caf\xC3\xA9"));
    d.caveat = "Cafe prices";
    EXPECT_FALSE(matches(d, "caf\xC3\xA9")) << "an accented query does not find the bare spelling";
}

TEST(ProviderSearch, containmentRespectsCharacterBoundaries) {
    struct Case {
        const char* text;
        const char* needle;
        bool expected;
    };
    // The literals with a combining ring are split before "b" because a hex escape takes in every
    // hex digit that follows: written in one piece, "\x8Ab" would be read as a single escape.
    const Case cases[] = {
        {"abc", "", true},
        {"abc", "bc", true},
        {"a\xCC\x8A"
         "b",
         "a", false}, // "å" in decomposed form: "a" is only part of it
        {"a\xCC\x8A"
         "b",
         "\xC3\xA5", true},                                              // the precomposed form is equivalent
        {"x a a\xCC\x8A", "a", true},                                    // a later whole "a" still counts
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D", false}, // thumb without its skin tone
    };
    for (const Case& c : cases) {
        // Calls the containment step directly, so the result rests on character boundaries alone.
        // The thumb's bytes are a plain prefix of the thumb with a skin tone, which an ordinary
        // substring search would accept.
        EXPECT_EQ(detail::containsAsCharacters(c.text, c.needle), c.expected) << c.text << " / " << c.needle;
    }
}

TEST(ProviderSearch, manifestSearchFindsByIdentifierAndEveryDescriptorForBlanks) {
    size_t blankMatches = 0;
    bool foundByID = false;
    for (const ProviderDescriptor& d : ProviderManifest::all()) {
        blankMatches += matches(d, "   ") ? 1 : 0;
        // "k-fo" spans the hyphen of the identifier, which the display name spells with a blank.
        // The id check comes first so that a match on some other provider cannot satisfy the test.
        foundByID = foundByID || (d.id == ProviderID::blackForestLabs && matches(d, "k-fo"));
    }
    // Comparing the count with the manifest's size demands a match from every descriptor, where a
    // plain flag would be content with one.
    EXPECT_EQ(blankMatches, ProviderManifest::all().size());
    EXPECT_TRUE(foundByID);
}

} // namespace
} // namespace tw
