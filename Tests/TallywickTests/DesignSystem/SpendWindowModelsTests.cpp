// The spend-window menu's rows and the segments' state: titles, which row or segment is on, what
// the More menu lists, and how the control's own latest choice gives way to the owner's window.
#include "DesignSystem/SpendWindow/WindowMenuModel.hpp"
#include "DesignSystem/SpendWindow/WindowSegmentsModel.hpp"

#include "Config/SpendWindow.hpp"
#include "Foundation/Calendar.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"
#include "TallywickTests/SpendWindowPrinting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::dayStart;
using test::local;

// The constants below are built from one another. Within a file they are initialised in the order
// written, so the calendar has to stay first, then the instant, then the windows.
const Calendar london = calendarIn("Europe/London");
// The day after the clocks went back: yesterday had 25 hours.
const Date now = local(london, 2025, 10, 27, 9);
// Today, Yesterday and the last 7, 14 and 30 days, made for this instant. Yesterday is a matter of
// calendar days and not of 24 hours, and the 25-hour day would expose a mix-up.
const std::vector<SpendWindow> standard = SpendWindow::presets(now, london);
const SpendWindow custom = SpendWindow::fixed(local(london, 2025, 9, 1), local(london, 2025, 9, 5, 18));

// Turns rows into text with a mark on the checked one, so a failure prints the whole menu at once.
std::vector<std::string> titles(const std::vector<WindowMenuModel::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.title + (row.isOn ? " [on]" : ""));
    }
    return out;
}

// A row is checked when its preset equals the current window. A custom range equals none of them,
// so no row is marked, and an empty preset list gives no rows at all. The custom row is not part
// of this list.
TEST(WindowMenuModel, checksExactlyTheRowOfTheWindowInForce) {
    const struct {
        const char* name;
        SpendWindow current;
        std::vector<SpendWindow> presets;
        std::vector<std::string> rows;
    } cases[] = {
        {"the last 7 days",
         SpendWindow::week(),
         standard,
         {"Today", "Yesterday", "Last 7 days [on]", "Last 14 days", "Last 30 days"}},
        {"yesterday's preset",
         SpendWindow::yesterday(now, london),
         standard,
         {"Today", "Yesterday [on]", "Last 7 days", "Last 14 days", "Last 30 days"}},
        {"a custom range checks no row",
         custom,
         standard,
         {"Today", "Yesterday", "Last 7 days", "Last 14 days", "Last 30 days"}},
        {"no presets", SpendWindow::week(), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(WindowMenuModel::presetRows(c.current, c.presets, now, london)), c.rows);
    }
    // One ellipsis character, not three dots.
    EXPECT_STREQ(WindowMenuModel::customRangeTitle, "Custom range\xE2\x80\xA6");
}

std::vector<std::string> segmentTitles(const WindowSegmentsModel& model) {
    std::vector<std::string> out;
    for (const auto& segment : model.segments(now, london)) {
        out.push_back(segment.title + (segment.hasChevron ? "\u25BE" : "") + (segment.isOn ? " [on]" : ""));
    }
    return out;
}

// A preset gets a segment of its own when it is one of the quick windows; the rest are listed
// under More. If the current window has no segment, More is on and carries its title, which keeps
// the small d of "14d" or "7d" while quick segments show a capital. More exists even when nothing
// is listed under it.
TEST(WindowSegmentsModel, titlesTheQuickWindowsAndMore) {
    const struct {
        const char* name;
        SpendWindow current;
        std::vector<SpendWindow> presets;
        std::vector<std::string> segments;
        std::vector<SpendWindow> inMore;
    } cases[] = {
        {"a quick window on",
         SpendWindow::week(),
         standard,
         {"Today", "Yesterday", "7D [on]", "30D", "More\u25BE"},
         {SpendWindow::fortnight()}},
        {"the 14 days live under More, which keeps its short title",
         SpendWindow::fortnight(),
         standard,
         {"Today", "Yesterday", "7D", "30D", "14d\u25BE [on]"},
         {SpendWindow::fortnight()}},
        {"a custom range",
         custom,
         standard,
         {"Today", "Yesterday", "7D", "30D", "1 Sept\u20135 Sept\u25BE [on]"},
         {SpendWindow::fortnight()}},
        {"presets without the 14 days",
         SpendWindow::today(),
         {SpendWindow::today(), SpendWindow::week(), SpendWindow::month()},
         {"Today [on]", "7D", "30D", "More\u25BE"},
         {}},
        {"no presets: More alone, on, named after the window", SpendWindow::week(), {}, {"7d\u25BE [on]"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowSegmentsModel model(c.current, c.presets);
        EXPECT_EQ(segmentTitles(model), c.segments);
        EXPECT_EQ(model.morePresets(), c.inMore);
    }
}

TEST(WindowSegmentsModel, showsItsOwnChoiceUntilTheOwnersWindowChanges) {
    // The model holds two windows: the owner's, given here and replaced by setCurrent, and a
    // pending choice made through pick. What is shown is the pending one if there is one,
    // otherwise the owner's.
    WindowSegmentsModel model(SpendWindow::week(), standard);

    // A click on the window already shown leaves the control.
    EXPECT_FALSE(model.pick(SpendWindow::week()));
    EXPECT_EQ(model.pending(), std::nullopt);

    // The result tells the control whether to pass the choice on; true here because the 30 days
    // differ from the 7 shown.
    EXPECT_TRUE(model.pick(SpendWindow::month()));
    EXPECT_EQ(model.shown(), SpendWindow::month());
    EXPECT_EQ(segmentTitles(model), (std::vector<std::string>{"Today", "Yesterday", "7D", "30D [on]", "More\u25BE"}));
    // Compared with what is shown, not with the owner's window.
    EXPECT_FALSE(model.pick(SpendWindow::month()));
    EXPECT_TRUE(model.pick(SpendWindow::fortnight()));
    // The 14 days have no quick segment, so the selection belongs on More.
    EXPECT_FALSE(model.shownIsQuick());

    // The owner telling the same window again is no change.
    EXPECT_FALSE(model.setCurrent(SpendWindow::week()));
    EXPECT_EQ(model.shown(), SpendWindow::fortnight());

    // Any change of the owner's window drops the pending choice, also to a window other than it.
    EXPECT_TRUE(model.setCurrent(SpendWindow::today()));
    EXPECT_EQ(model.pending(), std::nullopt);
    EXPECT_EQ(model.shown(), SpendWindow::today());

    EXPECT_TRUE(model.pick(SpendWindow::month()));
    // Reported as a change because the owner's window went from today to 30 days, although the
    // shown window stays the same. The pending choice has now served its purpose and is cleared.
    EXPECT_TRUE(model.setCurrent(SpendWindow::month()));
    EXPECT_EQ(model.pending(), std::nullopt);
    EXPECT_EQ(model.shown(), SpendWindow::month());
}

// Today and Yesterday contain a small d as well, but not at the end, so they stay as they are;
// "7d" becomes "7D". A single day gives its date, "2 Oct", even though the range stops at 20:00.
TEST(WindowSegmentsModel, raisesOnlyATrailingLowerCaseD) {
    const struct {
        SpendWindow window;
        const char* title;
    } cases[] = {
        {SpendWindow::week(), "7D"},
        {SpendWindow::rolling(90), "90D"},
        {SpendWindow::today(), "Today"},
        {SpendWindow::yesterday(now, london), "Yesterday"},
        {SpendWindow::fixed(local(london, 2025, 10, 2), local(london, 2025, 10, 2, 20)), "2 Oct"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowSegmentsModel::quickTitle(c.window, now, london), c.title);
    }
}

// Gaps of 2 come off first: 306 less three gaps leaves 300, or 75 each. The title of 120 needs
// more and keeps its width, leaving 180 for three, or 60 each. Now 70 is too wide and is kept too,
// so the last two share 110 and get 55 each.
TEST(WindowSegmentsModel, sharesTheRowAsEvenlyAsTheTitlesAllow) {
    const struct {
        const char* name;
        std::vector<double> wanted;
        double available;
        std::vector<double> widths;
    } cases[] = {
        {"every title fits an equal share", {40, 45, 20, 30}, 206, {50, 50, 50, 50}},
        {"long titles keep their widths, the others level up", {40, 70, 20, 120}, 306, {55, 70, 55, 120}},
        {"exactly the titles' widths", {40, 60}, 102, {40, 60}},
        {"too narrow for every title: all shrink alike", {40, 60, 100}, 104, {20, 30, 50}},
        {"one segment takes the row", {30}, 200, {200}},
        {"no segments", {}, 200, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When the titles need more than there is, they shrink in proportion: 40, 60 and 100 want
        // 200, 104 less two gaps leaves 100, so each is halved. An empty list must give an empty
        // result without dividing by the number of segments.
        EXPECT_EQ(WindowSegmentsModel::segmentWidths(c.wanted, c.available, 2), c.widths);
    }
}

} // namespace
} // namespace tw
