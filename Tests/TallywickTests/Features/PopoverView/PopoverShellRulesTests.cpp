// The shell's rules: the open account and the tag bar (a selection that left the list keeps the bar
// hidden), the header in each of the three views, navigation and the screenshot start, the empty
// states, the update banner's texts and which addresses it offers, and the footer's line.
#include "Features/PopoverView/PopoverShellRules.hpp"

#include "TallywickTests/Features/PopoverView/PopoverFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Rules = PopoverShellRules;
using test::popoverAccount;

// Exercises the shell's rules as static functions that turn values into values, so no widget or
// model is needed. A Navigation holds the selected account, its tab and whether the domain board
// is up, and most of the tests build one and check what follows from it. The account list is
// passed in separately, because a selection may name an account that the list no longer holds.
// Texts are compared word for word, with a fixed clock where they depend on time.
TEST(PopoverShellRules, theOpenAccountIsTheFilteredStateOfTheSelection) {
    const AccountState a = popoverAccount("Alpha");
    const AccountState b = popoverAccount("Beta");
    const AccountState hidden = popoverAccount("Hidden");
    const std::vector<AccountState> filtered{a, b};
    EXPECT_FALSE(Rules::detailState(filtered, std::nullopt));
    ASSERT_TRUE(Rules::detailState(filtered, b.id()));
    EXPECT_EQ(Rules::detailState(filtered, b.id())->account.label, "Beta");
    // The id belongs to a real account, but only the filtered list is searched, so being absent
    // from it is enough for no account to open.
    EXPECT_FALSE(Rules::detailState(filtered, hidden.id())) << "removed, disabled or lacking the active tag";
    EXPECT_FALSE(Rules::detailState({}, a.id()));
}

// The rule is given the navigation and not the account found for it. A selection whose account has
// left the list therefore still hides the bar, even though no detail is open.
TEST(PopoverShellRules, theTagBarNeedsTagsNoSelectionAndNoDomainBoard) {
    const UUID someone;
    struct Case {
        const char* name;
        bool hasTags;
        Rules::Navigation navigation;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"tags on the overview", true, {}, true},
        {"no tag anywhere", false, {}, false},
        {"an account open (or one that has left the list)", true, {someone, AccountTab::overview, false}, false},
        {"the domain board", true, {std::nullopt, AccountTab::overview, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::showsTagBar(c.hasTags, c.navigation), c.shows);
    }
}

// Navigation and resolved account are separate inputs, so the two can disagree. With an id
// selected but no account found, the title is "Tallywick" with badge 3 and no back button; with
// the account found, its full label is the title and the badge goes.
TEST(PopoverShellRules, theHeaderOfEachView) {
    const AccountState open = popoverAccount("A rather long account name for the header");
    using Header = Rules::Header;
    struct Case {
        const char* name;
        Rules::Navigation navigation;
        std::optional<AccountState> detail;
        int64_t count;
        Header expected;
    };
    // The badge is an optional number: a count of 0 gives none at all, not a badge reading 0.
    const std::vector<Case> cases = {
        {"no enabled account: no badge", {}, std::nullopt, 0, {false, "Tallywick", std::nullopt}},
        {"one account: badge 1", {}, std::nullopt, 1, {false, "Tallywick", 1}},
        {"an open account: back and its label",
         {open.id(), AccountTab::overview, false},
         open,
         3,
         {true, open.account.label, std::nullopt}},
        {"a selection not in the list: the overview header",
         {open.id(), AccountTab::overview, false},
         std::nullopt,
         3,
         {false, "Tallywick", 3}},
        {"the domain board",
         {std::nullopt, AccountTab::overview, true},
         std::nullopt,
         3,
         {true, "Domains", std::nullopt}},
        {"the domain board wins over an open account",
         {open.id(), AccountTab::overview, true},
         open,
         3,
         {true, "Domains", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::header(c.navigation, c.detail, c.count), c.expected);
    }
}

TEST(PopoverShellRules, navigationAndTheScreenshotStart) {
    const UUID account;
    const UUID other;
    struct Case {
        const char* name;
        std::optional<UUID> selection;
        PopoverStart start;
        Rules::Navigation expected;
    };
    // A start without a tab falls back to the overview tab, so a clicked account gives {account,
    // overview, false}, while a start naming mrr keeps it.
    const std::vector<Case> starts = {
        {"the merged item", std::nullopt, {}, {}},
        {"a clicked account item", account, {}, {account, AccountTab::overview, false}},
        {"a tab from the snapshot start", account, {AccountTab::mrr, false}, {account, AccountTab::mrr, false}},
        {"the domain board from the snapshot start",
         std::nullopt,
         {std::nullopt, true},
         {std::nullopt, AccountTab::overview, true}},
    };
    for (const Case& c : starts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::initial(c.selection, c.start), c.expected);
    }
    // Navigating resets the tab and closes the board; the domains row changes only the board.
    const Rules::Navigation inDetail{account, AccountTab::projects, false};
    EXPECT_EQ(Rules::navigated(other), (Rules::Navigation{other, AccountTab::overview, false}));
    EXPECT_EQ(Rules::navigated(std::nullopt), Rules::Navigation{});
    // Keeping the account and its projects tab underneath means that closing the board can lead
    // back to where it was opened.
    EXPECT_EQ(Rules::showingDomains(inDetail), (Rules::Navigation{account, AccountTab::projects, true}));
    // The start values come only from a snapshot run, through the one shared reading.
    EXPECT_EQ(Rules::initial(std::nullopt, popoverStart(false, std::string_view("domains"))), Rules::Navigation{});
    EXPECT_TRUE(Rules::initial(std::nullopt, popoverStart(true, std::string_view("domains"))).showsDomains);
}

TEST(PopoverShellRules, theEmptyStateSaysWhatToDo) {
    // One listed account is enough for no empty state, and an active tag makes no difference then.
    EXPECT_FALSE(Rules::emptyState(1, std::nullopt));
    EXPECT_FALSE(Rules::emptyState(2, std::string("prod")));

    // With nothing listed, the tag decides the text and the action: none leads to the settings,
    // while a tag leads to clearing the filter, since accounts may exist outside it.
    const auto none = Rules::emptyState(0, std::nullopt);
    // The optional is dereferenced in the lines that follow, so the test has to stop here if it is
    // empty.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->title, "Connect your first account");
    EXPECT_EQ(none->message,
              "Add a storefront or processor to see money in, or a service you pay for to see what it costs.");
    EXPECT_EQ(none->actionTitle, "Add an account");
    EXPECT_EQ(none->action, Rules::EmptyState::Action::openSettings);
    EXPECT_FALSE(none->symbol) << "the ledger mark";

    // The tag carries markup on purpose: it must appear in the message exactly as typed, which
    // shows that the rule returns plain text and neither strips nor escapes it.
    const auto tagged = Rules::emptyState(0, std::string("<b>Client</b> A"));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->title, "Nothing tagged that way");
    EXPECT_EQ(tagged->message, "No enabled account is tagged <b>Client</b> A.");
    EXPECT_EQ(tagged->actionTitle, "Clear filter");
    EXPECT_EQ(tagged->action, Rules::EmptyState::Action::clearFilter);
    EXPECT_EQ(tagged->symbol, "tag");
}

TEST(PopoverShellRules, theBannerOffersOnlyAnHTTPSDownload) {
    // The result of URL::make is dereferenced directly, so an address added to the table must be
    // one that it can parse, as even "/relative/path" has to be here.
    auto update = [](const char* address) { return AvailableUpdate{"1.4.2", 142, *URL::make(address)}; };
    // The banner's text uses the version "1.4.2" and leaves out the build number 142.
    EXPECT_EQ(Rules::bannerText(update("https://example.com/t.tar.gz")), "Tallywick 1.4.2 is available");
    struct Case {
        const char* address;
        bool offered;
    };
    // The scheme may be in capitals, but it isn't enough alone: "https:no-host" has the right
    // scheme and is still refused for want of a host.
    const std::vector<Case> cases = {
        {"https://downloads.example.com/Tallywick-1.4.2.tar.gz", true},
        {"HTTPS://downloads.example.com/t", true},
        {"http://downloads.example.com/t", false},
        {"file:///home/user/.local/share/applications/evil.desktop", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"https:no-host", false},
        {"/relative/path", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Rules::offersDownload(update(c.address)), c.offered);
    }
}

// The footer says when the figures shown were read, and says so beside it when the last pass that
// fetched anything failed throughout.
TEST(PopoverShellRules, theFooterLineSaysWhenTheFiguresWereRead) {
    const Date now = Date::fromTimeIntervalSince1970(1758196800);
    EXPECT_FALSE(Rules::footerText(std::nullopt, false, now)) << "empty before any figure was read";
    // A failure before any reading has no time to stand beside, so it becomes the whole line and
    // starts with a capital.
    EXPECT_EQ(Rules::footerText(std::nullopt, true, now), "Refresh failed");
    struct Case {
        // Seconds between the reading and `now`. 2 * 86400 + 3 * 3600 is 183600, shown as "2d 3h";
        // -20 puts the reading 20 seconds in the future, as a clock set back might, and reads the
        // same as 0.
        double ago;
        bool failed;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{300, false, "Updated 5m ago"},
                                           {2 * 86400 + 3 * 3600, false, "Updated 2d 3h ago"},
                                           {300, true, "Updated 5m ago \u00B7 refresh failed"},
                                           {0, false, "Updated under a minute ago"},
                                           {-20, false, "Updated under a minute ago"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Rules::footerText(now.addingTimeInterval(-c.ago), c.failed, now), c.text);
    }
    // Thirty seconds is half of the one-minute step in which the shortest wording changes, so the
    // line lags behind by less than a minute.
    EXPECT_EQ(Rules::footerTickMilliseconds, 30'000);
}

} // namespace
} // namespace tw
