// Which tabs an account offers (the feed, a recurring-revenue figure even at 0, projects), always in
// declaration order, and the tab bar: equal segments, the selection shown in the stronger font and
// announced as selected, a press handed back (the selected segment too), new tabs shown in place.
#include "Features/RevenueViews/AccountTabAvailability.hpp"
#include "Features/RevenueViews/AccountTabs.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/SegmentMarker.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/SegmentTrack.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

namespace tw {
namespace {

RevenueBoard board(bool feed, std::optional<double> mrr) {
    RevenueBoard out;
    if (feed) {
        out.feed.push_back(RevenueBoard::Entry{});
    }
    out.mrr = mrr;
    return out;
}

TEST(AccountTabAvailability, offeredTabsKeepDeclarationOrder) {
    using enum AccountTab;
    struct Case {
        const char* name;
        RevenueBoard board;
        bool hasProjects;
        std::vector<AccountTab> expected;
    };
    const std::vector<Case> cases = {
        {"nothing but the card", board(false, std::nullopt), false, {overview}},
        {"a feed without recurring revenue", board(true, std::nullopt), false, {overview, activity}},
        {"recurring revenue at 0 still counts", board(false, 0.0), false, {overview, mrr}},
        {"projects only", board(false, std::nullopt), true, {overview, projects}},
        {"everything", board(true, 1250.0), true, {overview, activity, mrr, projects}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(available(c.board, c.hasProjects), c.expected);
    }
}

class AccountTabsBar : public testing::Test {
protected:
    AccountTabsBar() { AccessibilitySettings::setReduceMotionOverride(true); }
    ~AccountTabsBar() override { AccessibilitySettings::setReduceMotionOverride(std::nullopt); }
};

TEST_F(AccountTabsBar, showsTheSelectionAndHandsPressesBack) {
    std::vector<AccountTab> pressed;
    AccountTabs bar({AccountTab::overview, AccountTab::mrr}, AccountTab::overview,
                    [&](AccountTab tab) { pressed.push_back(tab); });
    bar.resize(336, bar.sizeHint().height());
    bar.show();
    const auto& segments = bar.track().segments();
    ASSERT_EQ(segments.size(), 2U);
    EXPECT_EQ(segments[0]->text(), "Overview");
    EXPECT_EQ(segments[1]->text(), "MRR");
    EXPECT_EQ(segments[0]->width(), segments[1]->width()) << "two tabs share the bar in halves";
    EXPECT_TRUE(segments[0]->isSelectedForAccessibility());
    EXPECT_EQ(segments[0]->font(), Tokens::Typography::captionStrong());
    EXPECT_EQ(segments[1]->font(), Tokens::Typography::caption());

    QTest::mouseClick(segments[1], Qt::LeftButton);
    EXPECT_EQ(bar.selection(), AccountTab::mrr);
    EXPECT_TRUE(segments[1]->isSelectedForAccessibility());
    EXPECT_FALSE(segments[0]->isSelectedForAccessibility());
    ASSERT_TRUE(bar.track().marker().frame());
    EXPECT_EQ(*bar.track().marker().frame(), QRectF(segments[1]->geometry()))
        << "under Reduce Motion the highlight jumps";
    // Pressing the selected segment hands the same tab back again.
    QTest::mouseClick(segments[1], Qt::LeftButton);
    EXPECT_EQ(pressed, (std::vector<AccountTab>{AccountTab::mrr, AccountTab::mrr}));

    // The owner's new tabs and selection replace the old ones in place.
    bar.setTabs({AccountTab::overview, AccountTab::activity, AccountTab::projects});
    bar.setSelection(AccountTab::projects);
    ASSERT_EQ(bar.track().segments().size(), 3U);
    EXPECT_EQ(bar.track().segments()[2]->text(), "Projects");
    EXPECT_TRUE(bar.track().segments()[2]->isSelectedForAccessibility());
}

} // namespace
} // namespace tw
