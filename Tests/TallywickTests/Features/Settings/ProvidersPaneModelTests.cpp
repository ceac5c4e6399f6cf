// The providers pane without a display: filtering by group and search, sections in catalogue order,
// the count line, the chips and their clicks, and the card texts, on a small made-up catalogue.
#include "Features/Settings/ProvidersPaneModel.hpp"

#include "Providers/ClosureStrategy.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Model = ProvidersPaneModel;

// Builds a provider that reads its service. The floor is in seconds, so the default 300 comes out
// on the card as "every 5 minutes". Caveat, endpoints and source keep their defaults, and a test
// that needs them sets them on the returned value.
ProviderDescriptor make(ProviderID id, std::string name, LedgerSide side, UsageUnit unit, double floor = 300) {
    ProviderDescriptor d;
    d.id = id;
    d.displayName = std::move(name);
    d.ledgerSide = side;
    d.unit = unit;
    d.minimumRefreshInterval = floor;
    // The display name goes into the address as it stands, spaces included, so the tests about
    // documentation links set an address of their own.
    d.docURL = "https://docs.example.test/" + d.displayName;
    d.docCheckedAt = "2025-09-01";
    // A provider that reads its service; `listed` takes the strategy away.
    d.strategies = {std::make_shared<const ClosureStrategy>("example.read", "Example", std::nullopt,
                                                            [](const FetchContext&) -> UsageSnapshot { return {}; })};
    return d;
}

// Works on its own copy, so the descriptor passed in keeps its strategies. An empty strategy list
// is all that sets these providers apart: the model answers it with a note, an extra chip and a
// later place in the section.
ProviderDescriptor listed(ProviderDescriptor d) {
    d.strategies.clear();
    return d;
}

// Positions: 0 tokens, 1 revenue, 2 credits, 3 revenue, 4 a cost side metering visitors (no group).
std::vector<ProviderDescriptor> catalogue() {
    std::vector<ProviderDescriptor> list{
        make(ProviderID::claudeCode, "Assistant", LedgerSide::cost, UsageUnit::tokens),
        make(ProviderID::stripe, "Payments One", LedgerSide::revenue, UsageUnit::usd, 900),
        make(ProviderID::elevenlabs, "Voices", LedgerSide::cost, UsageUnit::credits),
        make(ProviderID::paddle, "Payments Two", LedgerSide::revenue, UsageUnit::usd),
        make(ProviderID::fathom, "Visits", LedgerSide::cost, UsageUnit::visitors),
    };
    // Among the texts set here, "quota" occurs only in this endpoint's description. A search for
    // it that finds position 2 therefore shows that endpoint descriptions are searched as well as
    // names.
    list[2].endpoints = {EndpointDoc{"GET", "https://api.voices.test/v1/user", "Character quota"}};
    return list;
}

// Reduces sections to their group ids and keeps their order, so a comparison fails on a wrong
// order as well as on a missing or extra section.
std::vector<std::string> sectionIDs(const std::vector<Model::Section>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections) {
        out.push_back(s.group.id);
    }
    return out;
}

// Each row runs the pane's two steps: matches() turns group and query into catalogue positions,
// then sections() arranges those positions under groups. Positions stay in catalogue order, but
// sections follow an order of their own: tokens sits at position 0 and still comes last.
TEST(ProvidersPaneModel, filtersByGroupAndSearchInCatalogueOrder) {
    struct Case {
        std::optional<std::string> group;
        std::string query;
        std::vector<size_t> matches;
        std::vector<std::string> sections;
    };
    // Group and query must both hold. For "revenue" with "two", the group leaves positions 1 and
    // 3, and the query keeps only 3, "Payments Two", whatever the letter case. A query of blanks
    // filters nothing, just like an empty one.
    const Case cases[] = {
        {std::nullopt, "", {0, 1, 2, 3, 4}, {"revenue", "credits", "tokens"}},
        {std::nullopt, "   ", {0, 1, 2, 3, 4}, {"revenue", "credits", "tokens"}},
        {std::nullopt, "payments", {1, 3}, {"revenue"}},
        {std::string("revenue"), "", {1, 3}, {"revenue"}},
        {std::string("revenue"), "two", {3}, {"revenue"}},
        // A group with a search that only other groups answer: nothing, and no section.
        {std::string("revenue"), "quota", {}, {}},
        {std::nullopt, "quota", {2}, {"credits"}},
        // Counted among the matches, never listed: its group id "visitors" has no section.
        {std::nullopt, "visits", {4}, {}},
        {std::nullopt, "nothing like it", {}, {}},
    };
    const auto list = catalogue();
    for (const Case& c : cases) {
        const std::vector<size_t> m = Model::matches(list, c.group, c.query);
        EXPECT_EQ(m, c.matches) << c.query;
        // The sections are built from the positions just computed, so a wrong match shows up here
        // as well.
        EXPECT_EQ(sectionIDs(Model::sections(list, m)), c.sections) << c.query;
    }
    // Items are positions in the whole catalogue, not within the section: revenue comes first and
    // holds 1 and 3. A caller can use them directly to index the list.
    EXPECT_EQ(Model::sections(list, {0, 1, 2, 3}).front().items, (std::vector<size_t>{1, 3}));
}

// The arguments are query, group, number of matches and catalogue size. The line is absent, not
// empty, when there is neither a query nor a group.
TEST(ProvidersPaneModel, countLineShowsOnlyWhileSearchingOrFiltering) {
    EXPECT_EQ(Model::countLine("", std::nullopt, 5, 5), std::nullopt);
    // One blank already counts as searching although it filters nothing out, so the query must
    // reach countLine untrimmed. The result is a line saying that all 5 of 5 match.
    EXPECT_EQ(Model::countLine(" ", std::nullopt, 5, 5), "5 of 5");
    EXPECT_EQ(Model::countLine("", std::string("revenue"), 2, 5), "2 of 5");
    EXPECT_EQ(Model::countLine("zzz", std::nullopt, 0, 112), "0 of 112");
}

TEST(ProvidersPaneModel, chipsFollowTheCatalogueAndClicksToggleTheGroup) {
    const auto list = catalogue();
    const std::vector<Model::Chip> all = Model::chips(list, std::nullopt);
    // "All" plus one chip for each of the three groups with a section. "Visits" at position 4 adds
    // none, because its group has no section.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], (Model::Chip{"All", std::nullopt, true}));
    EXPECT_EQ(all[1], (Model::Chip{"Revenue", std::string("revenue"), false}));
    EXPECT_EQ(all[2].title, "Credits");
    EXPECT_EQ(all[3].title, "Tokens");

    const std::vector<Model::Chip> chosen = Model::chips(list, std::string("credits"));
    // "All" is active only while no group is chosen, so choosing credits moves the mark from chip
    // 0 to chip 2.
    EXPECT_FALSE(chosen[0].active);
    EXPECT_TRUE(chosen[2].active);

    struct Click {
        size_t chip;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    // Each row is the chip clicked, the group before and the group after. Clicking the chosen
    // group clears it, clicking another replaces it, and "All" ends with no group whatever came
    // before.
    const Click clicks[] = {
        {1, std::nullopt, std::string("revenue")},
        {1, std::string("revenue"), std::nullopt},
        {2, std::string("revenue"), std::string("credits")},
        {0, std::string("revenue"), std::nullopt},
        {0, std::nullopt, std::nullopt},
    };
    for (const Click& c : clicks) {
        // These chips were built with no group chosen, so the revenue chip is inactive in each
        // row. It still clears "revenue" in the second row, which shows that the toggle is decided
        // by the group passed in and not by the chip's active flag.
        EXPECT_EQ(Model::afterClick(all[c.chip], c.before), c.after) << c.chip;
    }
}

// The ledger side picks the wording and the unit fills it in where the sentence has room for it. A
// domains provider gets the same kind of sentence without its unit, although it is set to dollars
// here.
TEST(ProvidersPaneModel, meterLineNamesWhatIsMeteredAndTheFloorInWholeMinutes) {
    struct Case {
        LedgerSide side;
        UsageUnit unit;
        double floor;
        const char* expected;
    };
    // Floors are seconds divided by 60 and rounded down: 900 gives 15, and 150 is two and a half
    // minutes but reads as 2. At 59 the result would be 0, so the polling sentence is dropped.
    const Case cases[] = {
        {LedgerSide::cost, UsageUnit::credits, 300, "Meters in credits. Polls no faster than every 5 minutes."},
        {LedgerSide::revenue, UsageUnit::usd, 900,
         "Reports revenue in dollars. Polls no faster than every 15 minutes."},
        {LedgerSide::traffic, UsageUnit::visitors, 3600,
         "Counts visitors to your site. Polls no faster than every 60 minutes."},
        {LedgerSide::domains, UsageUnit::usd, 14400,
         "Lists your domains and when each expires. Polls no faster than every 240 minutes."},
        {LedgerSide::cost, UsageUnit::percent, 150, "Meters in percent. Polls no faster than every 2 minutes."},
        // No floor of its own, or one under a minute: nothing about polling, never "every 0 minutes".
        {LedgerSide::cost, UsageUnit::credits, 0, "Meters in credits."},
        {LedgerSide::cost, UsageUnit::credits, 59, "Meters in credits."},
        {LedgerSide::revenue, UsageUnit::usd, 0, "Reports revenue in dollars."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Model::meterLine(make(ProviderID::elevenlabs, "X", c.side, c.unit, c.floor)), c.expected);
    }
}

// The elevenlabs count of 3 includes the disabled account in states[1], so switching an account
// off doesn't lower the number on the card. Only a count of exactly 1 takes the singular; 0 is
// plural.
TEST(ProvidersPaneModel, accountCountCountsEveryStateOfTheProvider) {
    std::vector<AccountState> states(4);
    states[0].account.providerID = ProviderID::stripe;
    states[1].account.providerID = ProviderID::elevenlabs;
    states[1].account.enabled = false;
    states[2].account.providerID = ProviderID::elevenlabs;
    states[3].account.providerID = ProviderID::elevenlabs;
    EXPECT_EQ(Model::accountCountText(states, ProviderID::paddle), "0 accounts");
    EXPECT_EQ(Model::accountCountText(states, ProviderID::stripe), "1 account");
    EXPECT_EQ(Model::accountCountText(states, ProviderID::elevenlabs), "3 accounts");
}

TEST(ProvidersPaneModel, cardTextsNotesAndDocumentationLink) {
    ProviderDescriptor d = make(ProviderID::claudeCode, "Assistant", LedgerSide::cost, UsageUnit::tokens);
    EXPECT_EQ(Model::addTooltip(d), "Add a Assistant account");
    EXPECT_EQ(Model::documentationTitle(d), "Documentation, checked 2025-09-01");
    // A provider that reads its service, has no caveat and keeps the default source has nothing to
    // note.
    EXPECT_TRUE(Model::notes(d).empty());

    d.source = SourceKind::localFile;
    d.caveat = "Only the last 30 days.";
    // The order matters as well as the content: the local-file note comes first, then the
    // provider's own caveat.
    EXPECT_EQ(Model::notes(d), (std::vector<std::string>{std::string(Model::localFileNote), "Only the last 30 days."}));

    struct Case {
        const char* url;
        bool linked;
    };
    // Only an https address becomes a link, and the scheme is compared without regard to case. Any
    // other scheme, plain text and an empty string give no link, so the card has nothing to open.
    const Case cases[] = {
        {"https://docs.example.test/guide", true},
        {"HTTPS://docs.example.test/guide", true},
        {"http://docs.example.test/guide", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"not a url at all", false},
        {"", false},
    };
    for (const Case& c : cases) {
        d.docURL = c.url;
        EXPECT_EQ(Model::documentationLink(d).has_value(), c.linked) << c.url;
    }
}

TEST(ProvidersPaneModel, anEndpointWithoutAnAddressIsNotListed) {
    ProviderDescriptor d = make(ProviderID::bannerbear, "Images", LedgerSide::cost, UsageUnit::credits);
    d.endpoints = {EndpointDoc{"GET", "", "balance"}, EndpointDoc{"GET", "https://api.images.test/v1/me", "me"},
                   EndpointDoc{"POST", "  ", "nothing"}};
    // An address that is empty or only blanks drops the whole endpoint, even when it has a method
    // and a description. Of the three, only the middle one is left.
    EXPECT_EQ(Model::endpoints(d), (std::vector<EndpointDoc>{d.endpoints[1]}));
    // Keeps just the first endpoint, the one with an empty address, to show that the result can be
    // empty while the descriptor still has endpoints.
    d.endpoints.resize(1);
    EXPECT_TRUE(Model::endpoints(d).empty());

    // The catalogue's own cards: no line is a bare method, and none promises polling every 0 minutes.
    for (const ProviderDescriptor& real : ProviderManifest::all()) {
        // Adds the provider's name to a failure in this loop, which would otherwise not tell which
        // catalogue entry broke the rule.
        SCOPED_TRACE(real.displayName);
        for (const EndpointDoc& endpoint : Model::endpoints(real)) {
            EXPECT_FALSE(endpoint.url.empty());
        }
        EXPECT_EQ(Model::meterLine(real).find("every 0 minutes"), std::string::npos);
    }
}

TEST(ProvidersPaneModel, aProviderListedOnlyIsMarkedOnItsCardInItsChipAndAfterTheReadingOnes) {
    std::vector<ProviderDescriptor> list = catalogue();
    list.push_back(listed(make(ProviderID::poe, "Chat", LedgerSide::cost, UsageUnit::credits)));
    // The insertion comes after the push and moves everything from position 2 on by one: Voices
    // goes from 2 to 3, and Chat from 5 to 6. The positions expected below depend on this order.
    list.insert(list.begin() + 2, listed(make(ProviderID::fal, "Images", LedgerSide::cost, UsageUnit::credits)));
    // Positions: 2 and 6 are listed only; 3 reads, in the same credits group.

    EXPECT_EQ(Model::notes(list[2]).front(), ProviderCoverage::listedOnlyNote);
    EXPECT_TRUE(Model::notes(list[3]).empty());

    const std::vector<Model::Chip> chips = Model::chips(list, std::nullopt);
    ASSERT_FALSE(chips.empty());
    EXPECT_EQ(chips.back().title, "Listed only");
    EXPECT_EQ(chips.back().groupID, std::optional<std::string>(Model::listedOnlyChipID));
    // The extra chip exists only while some provider is listed only. The plain catalogue has none,
    // so its last chip is still a group.
    EXPECT_EQ(Model::chips(catalogue(), std::nullopt).back().title, "Tokens");

    // The chip's id travels through the same parameter as a ledger group's id, so matches() and
    // chips() must recognise it as a special case. It selects by missing strategies rather than by
    // what a provider meters.
    const std::optional<std::string> chosen(Model::listedOnlyChipID);
    EXPECT_EQ(Model::matches(list, chosen, ""), (std::vector<size_t>{2, 6}));
    EXPECT_EQ(Model::matches(list, chosen, "chat"), (std::vector<size_t>{6}));
    EXPECT_TRUE(Model::chips(list, chosen).back().active);

    // Within their section the providers that read come first.
    for (const Model::Section& section : Model::sections(list, Model::matches(list, std::nullopt, ""))) {
        if (section.group.id == "credits") {
            // Position 3 reads its service and moves ahead of 2. The listed-only providers 2 and 6
            // follow in catalogue order.
            EXPECT_EQ(section.items, (std::vector<size_t>{3, 2, 6}));
        }
    }
}

TEST(ProvidersPaneModel, manifestHasASectionPerPresentGroupAndEveryCardListed) {
    const auto& all = ProviderManifest::all();
    const std::vector<size_t> m = Model::matches(all, std::nullopt, "");
    const std::vector<Model::Section> sections = Model::sections(all, m);
    // A group with providers but no section, or a section for a group with no providers, would
    // make the two counts differ.
    EXPECT_EQ(sections.size(), ProviderGroup::present(all).size());
    size_t listed = 0;
    for (const auto& s : sections) {
        listed += s.items.size();
    }
    // In the small catalogue a provider without a section is matched but never shown. In the real
    // one that would hide a card from the pane, so the items of all sections must add up to the
    // whole catalogue.
    EXPECT_EQ(listed, all.size());
}

} // namespace
} // namespace tw
