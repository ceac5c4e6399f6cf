// The popover content's choices without a display: which branch wins, what an account's detail
// offers and shows (an unoffered tab falls back to the card without being rewritten), which
// dashboard addresses may ever be opened, and how acknowledgement keys change.
#include "Features/PopoverView/PopoverContentRules.hpp"

#include "Config/SpendWindow.hpp"
#include "Foundation/Calendar.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "TallywickTests/Features/PopoverView/PopoverFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Branch = PopoverContentRules::Branch;
using test::popoverAccount;

// Checks the popover's decisions as plain function calls on states and a configuration, with no
// model or widget involved. Hand-made accounts serve where only the ledger side matters, and the
// sample catalogue serves where readings, feeds or domains matter. Sample states and the spend
// window are both taken at this one fixed moment, so the results don't depend on the day of the
// run. Acknowledging edits a configuration in place, and a board reflects the edit only when it is
// built again from that configuration.
const Date now = Date::fromTimeIntervalSince1970(1'758'193'200); // 18 September 2025, 11:00 UTC

AccountState sampleState(const std::string& label) {
    const std::vector<AccountState> states = SampleData::states(now);
    const auto found = std::find_if(states.begin(), states.end(),
                                    [&](const AccountState& state) { return state.account.label == label; });
    // An ASSERT can't be used in a function that returns a value, so a missing label is recorded
    // as a failure here and the caller goes on with an empty state.
    EXPECT_NE(found, states.end()) << label;
    return found != states.end() ? *found : AccountState{};
}

// The order is checked by overlap: the board is asked for over nothing, over a cost account and
// over a registrar, and wins in all three. Only when it isn't asked for does the ledger side of
// the open account decide between its own board and the detail.
TEST(PopoverContent, theBoardWinsThenTheOverviewThenARegistrarsOwnBoard) {
    const AccountState cost = popoverAccount("Costs");
    const AccountState registrar = popoverAccount("Names", {}, LedgerSide::domains);
    struct Case {
        const char* name;
        bool showsDomains;
        std::optional<AccountState> detail;
        Branch expected;
    };
    const std::vector<Case> cases{
        {"board asked, nothing open", true, std::nullopt, Branch::allDomains},
        {"board asked over an open account", true, cost, Branch::allDomains},
        {"board asked over an open registrar", true, registrar, Branch::allDomains},
        {"nothing open", false, std::nullopt, Branch::overview},
        {"a registrar open", false, registrar, Branch::registrarDomains},
        {"an account open", false, cost, Branch::detail},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopoverContentRules::branch(c.showsDomains, c.detail), c.expected) << c.name;
    }
}

TEST(PopoverContent, anAccountOffersItsTabsAndAnUnofferedTabShowsTheCard) {
    AccountState withoutReading = sampleState("Firecrawl");
    // Dropping only the snapshot leaves the account and descriptor as they were, so the missing
    // reading alone explains the result.
    withoutReading.snapshot.reset();
    struct Case {
        const char* name;
        AccountState state;
        AccountTab asked;
        std::vector<AccountTab> tabs;
        AccountTab shown;
    };
    using enum AccountTab;
    // A row pairs the tab asked for with the tab shown. Stripe asked for projects offers overview,
    // activity and mrr, so the answer is overview; asked for mrr, it gets mrr.
    const std::vector<Case> cases{
        {"revenue with a feed and MRR", sampleState("Stripe"), activity, {overview, activity, mrr}, activity},
        {"revenue, MRR asked", sampleState("Stripe"), mrr, {overview, activity, mrr}, mrr},
        {"revenue has no projects", sampleState("Stripe"), projects, {overview, activity, mrr}, overview},
        {"coding assistant with folders", sampleState("Claude Code"), projects, {overview, projects}, projects},
        {"coding assistant has no MRR", sampleState("Claude Code"), mrr, {overview, projects}, overview},
        {"credits only: the card alone", sampleState("Firecrawl"), activity, {overview}, overview},
        {"no reading at all", withoutReading, projects, {overview}, overview},
    };
    const DateInterval window = SpendWindow::week().interval(now, Calendar::tallywick());
    for (const Case& c : cases) {
        const auto detail = PopoverContentRules::detail(c.state, c.asked, window, Calendar::tallywick());
        EXPECT_EQ(detail.tabs, c.tabs) << c.name;
        EXPECT_EQ(detail.shown, c.shown) << c.name;
        // A bar with a single tab would offer no choice, so it appears from two tabs upwards:
        // Stripe's three show it, Firecrawl's one does not.
        EXPECT_EQ(detail.showsTabBar(), c.tabs.size() >= 2) << c.name;
    }
    // The projects handed to the tab are the reading's own list.
    const AccountState claude = sampleState("Claude Code");
    const auto detail = PopoverContentRules::detail(claude, AccountTab::projects, window, Calendar::tallywick());
    EXPECT_EQ(detail.projects, *claude.snapshot->projects);
}

// One configuration serves the three boards built here. The first two calls leave it untouched,
// and the last follows an edit, so the change in the acknowledged list can come only from that
// edit.
TEST(PopoverContent, theBoardsTakeOnlyTheirRegistrarsAndTheStoredAcknowledgements) {
    const std::vector<AccountState> all = SampleData::states(now);
    AppConfig config = SampleData::config(DisplaySettings{}, {});
    const DomainBoard board = PopoverContentRules::board(all, config);
    // Acknowledging moves a domain from one list to the other, so the sum is what stays fixed, not
    // the size of either list.
    EXPECT_EQ(board.entries.size() + board.acknowledged.size(), 12U) << "every registrar's domains";
    // This stops the test when the list is empty, because front() is called on it further down.
    ASSERT_EQ(board.acknowledged.size(), 1U) << "the expired one the sample set acknowledges";

    // One registrar's own board lists that registrar alone.
    const AccountState goDaddy = sampleState("GoDaddy");
    const DomainBoard own = PopoverContentRules::board({goDaddy}, config);
    // The loop below would pass on an empty board without checking anything.
    ASSERT_FALSE(own.entries.empty());
    for (const auto& entry : own.entries) {
        EXPECT_EQ(entry.accountID, goDaddy.id()) << entry.domain.name;
    }
    // Warning again about the acknowledged domain moves it back among the others.
    PopoverContentRules::acknowledge(config, board.acknowledged.front().domain.acknowledgementKey(), false);
    // `board` still holds the earlier result, so a new one is built from the same states and the
    // edited configuration.
    EXPECT_TRUE(PopoverContentRules::board(all, config).acknowledged.empty());
}

TEST(PopoverContent, onlyAnHTTPSAddressWithAHostIsEverOpened) {
    struct Case {
        std::optional<std::string> address;
        std::optional<std::string> opened;
    };
    const std::vector<Case> cases{
        {"https://dashboard.example.com/billing", "https://dashboard.example.com/billing"},
        {"HTTPS://Dashboard.Example.com/", "HTTPS://Dashboard.Example.com/"},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"http://dashboard.example.com/billing", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(document.cookie)", std::nullopt},
        {"tallywick://open", std::nullopt},
        {"https://", std::nullopt},
        {"https:///nohost", std::nullopt},
        {"not an address at all", std::nullopt},
        {"dashboard.example.com/billing", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto url = PopoverContentRules::dashboardAddress(c.address);
        // Turning the URL back into text lets one comparison cover both outcomes, a refusal being
        // an empty optional.
        const std::optional<std::string> opened = url ? std::optional(url->absoluteString()) : std::nullopt;
        EXPECT_EQ(opened, c.opened) << c.address.value_or("(absent)");
    }
}

// The stored keys form a set, so the second "a.com" adds nothing. The key placed there first
// belongs to no domain known to this test and must survive each step, since the rule touches only
// the key it is given.
TEST(PopoverContent, acknowledgementKeysAreAddedOnceRemovedIfThereAndOthersKept) {
    AppConfig config;
    config.alerts.acknowledgedDomains = {"kept-for-a-domain-that-is-gone"};
    PopoverContentRules::acknowledge(config, "a.com", true);
    PopoverContentRules::acknowledge(config, "a.com", true);
    EXPECT_EQ(config.alerts.acknowledgedDomains, (std::set<std::string>{"a.com", "kept-for-a-domain-that-is-gone"}));
    PopoverContentRules::acknowledge(config, "b.com", false);
    EXPECT_EQ(config.alerts.acknowledgedDomains, (std::set<std::string>{"a.com", "kept-for-a-domain-that-is-gone"}))
        << "removing a key that is not there changes nothing";
    PopoverContentRules::acknowledge(config, "a.com", false);
    EXPECT_EQ(config.alerts.acknowledgedDomains, (std::set<std::string>{"kept-for-a-domain-that-is-gone"}));
}

} // namespace
} // namespace tw
