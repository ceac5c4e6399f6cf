// The walkthrough's page table without a display: which page and footer each step gives (steps
// outside 0 to 3 included), the spoken step labels, the last page's two wordings, the side cards and
// the slide-and-fade geometry with and without Reduce Motion.
#include "Features/Onboarding/OnboardingPages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Page = OnboardingPages::Page;
using Action = OnboardingPages::MainButton::Action;

struct StepRow {
    int step;
    Page page;
    bool back;
    const char* title;
    bool prominent;
    bool returnKey;
    Action action;
    int target;
    const char* spoken;
};

TEST(OnboardingPages, eachStepGivesItsPageFooterAndSpokenLabel) {
    const std::vector<StepRow> rows = {
        {0, Page::welcome, false, "Get started", true, true, Action::goForward, 1, "Step 1 of 4"},
        {1, Page::chooseSide, true, "Continue", true, true, Action::goForward, 2, "Step 2 of 4"},
        {2, Page::addAccount, true, "Skip for now", false, false, Action::goForward, 3, "Step 3 of 4"},
        {3, Page::done, false, "Open Tallywick", true, true, Action::finish, 3, "Step 4 of 4"},
        // Any other value is the last page, never a way back into the walkthrough.
        {4, Page::done, false, "Open Tallywick", true, true, Action::finish, 4, "Step 5 of 4"},
        {57, Page::done, false, "Open Tallywick", true, true, Action::finish, 57, "Step 58 of 4"},
        {-1, Page::done, false, "Open Tallywick", true, true, Action::finish, -1, "Step 0 of 4"},
    };
    for (const StepRow& row : rows) {
        SCOPED_TRACE(row.step);
        EXPECT_EQ(OnboardingPages::page(row.step), row.page);
        EXPECT_EQ(OnboardingPages::showsBack(row.step), row.back);
        const OnboardingPages::MainButton button = OnboardingPages::mainButton(row.step);
        EXPECT_EQ(button.title, row.title);
        EXPECT_EQ(button.prominent, row.prominent);
        EXPECT_EQ(button.isDefault, row.returnKey);
        EXPECT_EQ(button.action, row.action);
        if (row.action == Action::goForward) {
            EXPECT_EQ(button.target, row.target);
        }
        EXPECT_EQ(OnboardingPages::progressLabel(row.step), row.spoken);
    }
}

TEST(OnboardingPages, alwaysFourDotsWithOnlyTheCurrentOneWide) {
    using Dot = OnboardingPages::Dot;
    const Dot wide{18, true};
    const Dot narrow{6, false};
    EXPECT_EQ(OnboardingPages::dots(0), (std::vector<Dot>{wide, narrow, narrow, narrow}));
    EXPECT_EQ(OnboardingPages::dots(2), (std::vector<Dot>{narrow, narrow, wide, narrow}));
    EXPECT_EQ(OnboardingPages::dots(3), (std::vector<Dot>{narrow, narrow, narrow, wide}));
    // A step past the end widens none rather than adding a fifth dot.
    EXPECT_EQ(OnboardingPages::dots(7), (std::vector<Dot>{narrow, narrow, narrow, narrow}));
}

TEST(OnboardingPages, theLastPageHasOneWordingWithAccountsAndOneWithout) {
    const OnboardingPages::Heading with = OnboardingPages::heading(Page::done, true, true);
    const OnboardingPages::Heading without = OnboardingPages::heading(Page::done, false, true);
    EXPECT_EQ(with.title, "You are set up");
    EXPECT_EQ(with.subtitle, "Your accounts are in the tray. Click one for its numbers, right click for Settings.");
    EXPECT_EQ(without.title, "Ready when you are");
    EXPECT_EQ(without.subtitle, "Open Settings from the tray icon whenever you want to add an account.");
    EXPECT_EQ(OnboardingPages::doneMark(true, true),
              (OnboardingPages::Mark{"checkmark.circle.fill", OnboardingTint::success}));
    EXPECT_EQ(OnboardingPages::doneMark(false, true),
              (OnboardingPages::Mark{"menubar.arrow.up.rectangle", OnboardingTint::accent}));
    // The other pages read the same whatever the accounts.
    for (const Page page : {Page::welcome, Page::chooseSide, Page::addAccount}) {
        for (const bool tray : {true, false}) {
            EXPECT_EQ(OnboardingPages::heading(page, true, tray), OnboardingPages::heading(page, false, tray));
        }
    }
    EXPECT_EQ(OnboardingPages::heading(Page::welcome, false, true).title, "Both sides of your ledger, in the tray");
    EXPECT_EQ(OnboardingPages::heading(Page::chooseSide, false, true).title, "Where do you want to start?");
    EXPECT_EQ(OnboardingPages::heading(Page::addAccount, false, true).title, "Connect your first account");
}

// A desktop without a tray opens Tallywick's window instead, so the pages send the user there and
// to its Settings button; the mark shows a window rather than a tray item.
TEST(OnboardingPages, withoutATrayThePagesNameTallywicksWindow) {
    EXPECT_EQ(OnboardingPages::heading(Page::welcome, false, false).title,
              "Both sides of your ledger, in Tallywick's window");
    EXPECT_EQ(OnboardingPages::heading(Page::done, true, false).subtitle,
              "Your accounts are in Tallywick's window. Click one for its numbers, or its Settings button to change "
              "them.");
    EXPECT_EQ(OnboardingPages::heading(Page::done, false, false).subtitle,
              "Use the Settings button in Tallywick's window whenever you want to add an account.");
    EXPECT_EQ(OnboardingPages::doneMark(false, false),
              (OnboardingPages::Mark{"macwindow.badge.plus", OnboardingTint::accent}));
    EXPECT_EQ(OnboardingPages::doneMark(true, false), OnboardingPages::doneMark(true, true));
}

TEST(OnboardingPages, pagesCarryTheirLinesCardsAndTiles) {
    std::vector<std::string> welcome;
    for (const auto& line : OnboardingPages::featureLines(Page::welcome)) {
        welcome.push_back(line.title);
    }
    EXPECT_EQ(welcome, (std::vector<std::string>{"Revenue", "Spend and balances", "Private by design"}));
    std::vector<std::string> done;
    for (const auto& line : OnboardingPages::featureLines(Page::done)) {
        done.push_back(line.title);
    }
    EXPECT_EQ(done, (std::vector<std::string>{"Put it on your desktop", "Group by client"}));
    // The widget line says where the gallery is and carries the button that starts it.
    const auto widget = OnboardingPages::featureLines(Page::done).front();
    EXPECT_EQ(widget.detail, "Open Tallywick Widgets from your applications menu to place them.");
    EXPECT_EQ(widget.action, OnboardingPages::FeatureLine::Action::openWidgetGallery);
    EXPECT_EQ(widget.buttonTitle, "Open Tallywick Widgets");
    EXPECT_EQ(OnboardingPages::featureLines(Page::done).back().action, OnboardingPages::FeatureLine::Action::none);
    EXPECT_TRUE(OnboardingPages::featureLines(Page::chooseSide).empty());
    EXPECT_TRUE(OnboardingPages::featureLines(Page::addAccount).empty());

    // Three cards in this order, each choosing its own side; domains have none.
    std::vector<std::pair<std::string, LedgerSide>> cards;
    for (const auto& card : OnboardingPages::sideCards()) {
        cards.emplace_back(card.title, card.side);
    }
    EXPECT_EQ(cards, (std::vector<std::pair<std::string, LedgerSide>>{{"Money coming in", LedgerSide::revenue},
                                                                      {"What it costs", LedgerSide::cost},
                                                                      {"Who is visiting", LedgerSide::traffic}}));
    EXPECT_EQ(OnboardingPages::sampleTiles(),
              (std::vector<OnboardingPages::SampleTile>{{"Money in", "$9,240", OnboardingTint::success},
                                                        {"Money out", "$318", OnboardingTint::primary}}));
    EXPECT_EQ(OnboardingPages::pageSpacing(Page::addAccount), 12);
    EXPECT_EQ(OnboardingPages::pageSpacing(Page::welcome), 16);
}

TEST(OnboardingPages, pageChangesSpringUnlessMotionIsReduced) {
    EXPECT_EQ(OnboardingPages::pageMotion(true), std::nullopt);
    const std::optional<Animation> spring = OnboardingPages::pageMotion(false);
    ASSERT_TRUE(spring.has_value());
    EXPECT_EQ(*spring, Animation::spring(0.28, 0.85, 0));
}

TEST(OnboardingPages, theArrivingPageComesFromTheTrailingEdgeAndTheLeavingOneGoesTowardTheLeading) {
    using T = OnboardingPages::Transition;
    EXPECT_EQ(OnboardingPages::transition(0, 500, false), (T{500, 0, 0, 1}));
    EXPECT_EQ(OnboardingPages::transition(0.5, 500, false), (T{250, -250, 0.5, 0.5}));
    EXPECT_EQ(OnboardingPages::transition(1, 500, false), (T{0, -500, 1, 0}));
    // Right to left, trailing is the left edge.
    EXPECT_EQ(OnboardingPages::transition(0, 500, true), (T{-500, 0, 0, 1}));
    EXPECT_EQ(OnboardingPages::transition(0.5, 500, true), (T{-250, 250, 0.5, 0.5}));
    // A spring passing its target moves the pages a little further, but no opacity leaves 0 to 1.
    const T past = OnboardingPages::transition(1.04, 500, false);
    EXPECT_NEAR(past.arrivingX, -20, 1e-9);
    EXPECT_EQ(past.arrivingOpacity, 1);
    EXPECT_EQ(past.leavingOpacity, 0);
}

} // namespace
} // namespace tw
