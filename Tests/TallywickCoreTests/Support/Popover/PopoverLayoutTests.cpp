// The popover's heights for the accounts it shows and the screen it opens on, how far a content
// report may move it, and the click that closes it not reopening it.
#include "Support/Popover/PopoverLayout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tw {
namespace {

// Covers the popover's geometry from opening to closing: the first height estimated from the
// account count, later heights fitted to the reported content, the choice whether to apply such a
// height, the click that toggles it and its position on the screen. Both ways of computing a
// height end in the same limits, at least 220 and at most 820 or the available height less 24,
// whichever is smaller. The functions take all their state as arguments, so the tables need no
// setup and their order does not matter.
TEST(PopoverLayout, OpensAtTheHeightOfItsAccountsWithinTheScreen) {
    struct Case {
        long accounts;
        bool tagBar;
        bool detail;
        double available;
        double expected;
    };
    // Each account adds 46 points to a base of 252, and the tag bar adds 34: three accounts give
    // 252 + 138 = 390, or 424 with the bar. Fifteen would need 942 and are cut to 820. A negative
    // count is treated like zero, which gives 298.
    const Case cases[] = {
        {0, false, false, 900, 298}, // an empty overview counts one row
        {1, false, false, 900, 298},  {3, false, false, 900, 390},
        {3, true, false, 900, 424},   {15, false, false, 900, 820}, // the preferred maximum
        {0, false, true, 900, 820},                                 // a detail view always asks for the maximum
        {1, false, true, 600, 576},                                 // available less the bottom margin
        {15, false, false, 500, 476}, {1, false, false, 244, 220},
        {1, false, false, 200, 220}, // below the minimum the popover still keeps it
        {-4, false, false, 900, 298},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PopoverLayout::popoverHeight(c.accounts, c.tagBar, c.detail, c.available), c.expected)
            << c.accounts << " accounts, tag bar " << c.tagBar << ", detail " << c.detail << ", " << c.available;
    }
}

TEST(PopoverLayout, ClampsAnyValueBetweenTheMinimumAndTheScreenCap) {
    struct Case {
        double value;
        double available;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The minimum is applied last, so 100 available points still give 220. A value that is not a
    // number falls to the minimum and an infinite one to the cap. An infinite screen height is
    // replaced by 800, which leaves 776 after the margin.
    const Case cases[] = {
        {0, 900, 220},   {219, 900, 220}, {500, 900, 500}, {820, 900, 820}, {821, 900, 820},
        {900, 600, 576}, {300, 100, 220}, {-50, 900, 220}, {nan, 900, 220}, {inf, 900, 820},
        {400, nan, 400}, {900, inf, 776}, // a broken screen report counts as the fallback height
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PopoverLayout::clamp(c.value, c.available), c.expected) << c.value << " in " << c.available;
    }
}

TEST(PopoverLayout, FitsTheReportedContentWithChromeAndTagBar) {
    EXPECT_DOUBLE_EQ(PopoverLayout::fittedHeight(300, false, 900), 404);
    // The content gets 104 points of chrome and 34 for the tag bar: 300 + 104 + 34 = 438. The
    // limits apply to this sum, not to the content alone.
    EXPECT_DOUBLE_EQ(PopoverLayout::fittedHeight(300, true, 900), 438);
    EXPECT_DOUBLE_EQ(PopoverLayout::fittedHeight(10, false, 900), 220);
    EXPECT_DOUBLE_EQ(PopoverLayout::fittedHeight(2000, true, 900), 820);
}

// An empty result means that the current height stays. A change must exceed 2 points in either
// direction, so small differences between reports cannot set off a chain of resizes. Growth is
// allowed at any time, but shrinking in the same view only before 0.6 seconds have passed, so the
// popover does not contract under the user later on.
TEST(PopoverFit, ShrinksOnlyWhileOpeningOrForAnotherViewAndNeverJitters) {
    struct Case {
        const char* name;
        double content;
        bool shown;
        double current;
        double sinceShown;
        std::optional<double> expected;
        bool sameView = true;
    };
    // fittedHeight(content) = content + 104 with 900 points available.
    const Case cases[] = {
        {"50 smaller at 0.5 s shrinks", 246, true, 400, 0.5, 350},
        {"50 smaller at 1 s stays", 246, true, 400, 1, std::nullopt},
        {"50 smaller at exactly 0.6 s stays", 246, true, 400, 0.6, std::nullopt},
        {"larger at 1 s grows", 396, true, 400, 1, 500},
        {"larger at 0.1 s grows", 396, true, 400, 0.1, 500},
        {"1 point more never resizes", 297, true, 400, 0.1, std::nullopt},
        {"exactly 2 points more never resizes", 298, true, 400, 5, std::nullopt},
        {"3 points more grows", 299, true, 400, 5, 403},
        {"2 points less early stays", 294, true, 400, 0.1, std::nullopt},
        {"a closed popover is left", 396, false, 400, 0.1, std::nullopt},
        {"a zero report is ignored", 0, true, 400, 0.1, std::nullopt},
        {"a negative report is ignored", -20, true, 400, 0.1, std::nullopt},
        {"growth stops at the cap", 5000, true, 700, 3, 820},
        // The overview grew to the cap; a short detail takes its own height back.
        {"another view shrinks late", 100, true, 820, 5, 220, false},
        {"another view shrinks to its content", 400, true, 820, 5, 504, false},
        {"another view still grows", 396, true, 400, 5, 500, false},
        {"another view still ignores jitter", 297, true, 400, 5, std::nullopt, false},
        {"another view in a closed popover is left", 100, false, 820, 5, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PopoverFit::target(c.content, false, c.shown, c.current, c.sinceShown, 900, c.sameView), c.expected)
            << c.name;
    }
}

TEST(PopoverClick, IgnoresAClickJustAfterTheClose) {
    struct Case {
        bool shown;
        double sinceClosed;
        bool toggles;
    };
    // The limit is inclusive: a click 0.3 seconds after the close is still swallowed, one at 0.31
    // opens the popover again. Time since the close matters only while the popover is hidden.
    const Case cases[] = {
        {false, 0.1, false}, {false, 0.3, false}, {false, 0.31, true},
        {false, 1e9, true},  {true, 0.1, true}, // a shown popover always closes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PopoverClick::toggles(c.shown, c.sinceClosed), c.toggles) << c.shown << " " << c.sinceClosed;
    }
}

} // namespace
} // namespace tw

namespace tw {
namespace {

TEST(PopoverPlacement, HangsUnderTheIconOrAtThePointerInsideTheScreen) {
    // The usable area runs from y 24 to 1080, so a popover 400 high has to start at 680 or above
    // to fit.
    const PopoverRect screen{0, 24, 1920, 1056}; // a top panel of 24
    struct Case {
        const char* name;
        std::optional<PopoverRect> icon;
        double pointerX, pointerY;
        PopoverRect expected;
    };
    // The popover is centred on the icon with a gap of 4: 1000 + 12 - 180 = 832 across and 24 + 4
    // = 28 down. When it does not fit below, it goes above, at 1050 - 4 - 400 = 646. At the
    // pointer there is no gap, so y stays 30, or becomes 1000 - 400 = 600.
    const Case cases[] = {
        {"under a top-panel icon", PopoverRect{1000, 0, 24, 24}, 0, 0, {832, 28, 360, 400}},
        {"clamped at the right edge", PopoverRect{1900, 0, 20, 24}, 0, 0, {1560, 28, 360, 400}},
        {"clamped at the left edge", PopoverRect{0, 0, 20, 24}, 0, 0, {0, 28, 360, 400}},
        {"above a bottom-panel icon", PopoverRect{1000, 1050, 24, 30}, 0, 0, {832, 646, 360, 400}},
        {"an empty icon geometry uses the pointer", PopoverRect{0, 0, 0, 0}, 500, 30, {320, 30, 360, 400}},
        {"at the pointer without a geometry", std::nullopt, 500, 30, {320, 30, 360, 400}},
        {"above a low pointer", std::nullopt, 500, 1000, {320, 600, 360, 400}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PopoverPlacement::place(c.icon, c.pointerX, c.pointerY, 360, 400, screen), c.expected) << c.name;
    }
    // Taller than the area: its top stays visible.
    EXPECT_EQ(PopoverPlacement::place(PopoverRect{10, 0, 20, 24}, 0, 0, 360, 2000, screen),
              (PopoverRect{0, 24, 360, 2000}));
}

} // namespace
} // namespace tw
