// The spend-window pill and segments on screen (offscreen): a choice in a popover menu reaches the
// owner only on the event loop's next turn after the menu closed, a click outside picks nothing,
// "Custom range…" swaps the rows for the picker in the same popover, and the segments hand quick
// choices on at once, glide their marker and give way to the owner's window.
#include "DesignSystem/SpendWindow/AnchoredPopover.hpp"
#include "DesignSystem/SpendWindow/PresetRow.hpp"
#include "DesignSystem/SpendWindow/WindowMenu.hpp"
#include "DesignSystem/SpendWindow/WindowPill.hpp"
#include "DesignSystem/SpendWindow/WindowSegments.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "Config/SpendWindow.hpp"
#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"
#include "DesignSystem/DateRangePicker/MonthGrid.hpp"
#include "DesignSystem/SegmentMarker.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/SpendWindow/PopoverPick.hpp"
#include "DesignSystem/SpendWindow/WindowSegmentsModel.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"
#include "TallywickTests/SpendWindowPrinting.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::dayStart;
using test::local;

// Every test here sees the same instant in Santiago, three days after its clocks skipped a midnight.
class SpendWindowControls : public testing::Test {
protected:
    // Pins noon on 10 September 2025 in Santiago and allows motion, so "today", the presets and
    // the month the calendar opens on do not depend on the machine. The destructor lifts the
    // motion override; the zone and clock overrides are members and end with the fixture.
    SpendWindowControls()
        : zone_("America/Santiago")
        , clock_(local(calendarIn("America/Santiago"), 2025, 9, 10, 12)) {
        AccessibilitySettings::setReduceMotionOverride(false);
    }
    ~SpendWindowControls() override { AccessibilitySettings::setReduceMotionOverride(std::nullopt); }

    // Goes from noon to the start of the day instead of asking for midnight, because midnight on
    // the 7th does not exist in this zone. Noon is certain to fall inside the wanted day.
    static Date day(int d) {
        const Calendar calendar = Calendar::tallywick();
        return dayStart(calendar, local(calendar, 2025, 9, d, 12));
    }
    // Reads the pinned clock, so the presets are the same in each test of this fixture.
    static std::vector<SpendWindow> presets() { return SpendWindow::presets(Date::now(), Calendar::tallywick()); }

    // Flattens the rows to text with a mark on the checked one, so that one comparison covers
    // titles, order and checkmark.
    static QStringList rowTitles(const WindowMenu& menu) {
        QStringList out;
        for (const PresetRow* row : menu.rows()) {
            out << row->title() + (row->isOn() ? QStringLiteral(" [on]") : QString());
        }
        return out;
    }

    // Finds a day by its spoken name, for instance "Wednesday 3 September 2025", so a test does
    // not depend on its position in the grid. Returns null when no grid shows that day; callers
    // have to check before clicking.
    static QAbstractButton* dayButton(const DateRangePicker& picker, const QString& spoken) {
        for (const MonthGrid* grid : picker.grids()) {
            for (QAbstractButton* button : grid->dayButtons()) {
                if (button->accessibleName() == spoken) {
                    return button;
                }
            }
        }
        return nullptr;
    }

    // Runs what is already queued on the event loop, once.
    static void oneTurn() { QCoreApplication::processEvents(); }

    // Parent of the controls that tests create with new, so they are destroyed along with it.
    QWidget host_;
    // Windows the owner was told about, in order. Its size also shows whether a choice arrived
    // twice or not at all.
    std::vector<SpendWindow> picks_;

private:
    TimeZone::ScopedOverride zone_;
    Clock::ScopedOverride clock_;
};

TEST_F(SpendWindowControls, popoverPickRunsTheActionOnALaterTurnOfTheLoop) {
    int runs = 0;
    // The action must not run inside this call. It waits for the event loop, so the popover can
    // finish closing before the owner reacts and perhaps rebuilds the control that opened it.
    PopoverPick::afterClosing([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    oneTurn();
    EXPECT_EQ(runs, 1);
    // A further turn shows that the action was queued once and does not repeat.
    oneTurn();
    EXPECT_EQ(runs, 1);
}

TEST_F(SpendWindowControls, pillHandsAChoiceOnOnlyAfterItsMenuHasClosed) {
    auto* pill = new WindowPill(
        QStringLiteral("7d"), SpendWindow::week(), presets(), [this](const SpendWindow& w) { picks_.push_back(w); },
        &host_);
    host_.show();
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("Date range, 7d"));
    EXPECT_EQ(pill->toolTip(), QStringLiteral("How far back the figures look"));

    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(pill->isShowing());
    const QWidget* popover = pill->menu()->window();
    // The popover is a window of its own, so its position is in screen coordinates and the pill's
    // lower edge has to be mapped to them first.
    EXPECT_GE(popover->geometry().top(), pill->mapToGlobal(QPoint(0, pill->height())).y());
    EXPECT_EQ(rowTitles(*pill->menu()), (QStringList{"Today", "Yesterday", "Last 7 days [on]", "Last 14 days",
                                                     "Last 30 days", QString::fromUtf8("Custom range\xE2\x80\xA6")}));

    // The row already checked still closes the menu and still reaches the owner, once.
    QTest::mouseClick(pill->menu()->rows()[2], Qt::LeftButton);
    EXPECT_FALSE(pill->isShowing());
    // The menu has closed but the owner has heard nothing yet; the choice is still queued until
    // the next turn.
    EXPECT_TRUE(picks_.empty());
    oneTurn();
    EXPECT_EQ(picks_, std::vector<SpendWindow>{SpendWindow::week()});
    oneTurn();
    EXPECT_EQ(picks_.size(), 1U);
}

// The popover is centred under its anchor with a gap of 4 px, then pushed back inside the bounds.
// For the first case the anchor's middle is 300 + 30 = 330, less half the width of 200 gives x =
// 230, and y is 100 + 20 + 4 = 124.
TEST(AnchoredPopover, opensCentredBelowItsControlAndStaysOnScreen) {
    const QRect screen(0, 0, 800, 600);
    // The popover's window: a card's pill sits 10 px in from its left edge.
    const QRect popover(100, 20, 360, 500);
    // The window is left empty in the cases bounded by the screen alone. With a window, its edges
    // count: at x = 110 and 50 wide, a popover of 190 would start at 110 + 25 - 95 = 40 and is
    // moved to 100. One of 400 does not fit the 360 px window, so the screen's edge at 0 applies.
    const struct {
        const char* name;
        QRect anchor;
        QSize size;
        QPoint at;
        QRect window = {};
    } cases[] = {
        {"centred under the control", QRect(300, 100, 60, 20), QSize(200, 150), QPoint(230, 124)},
        {"pushed in from the left edge", QRect(10, 100, 60, 20), QSize(200, 150), QPoint(0, 124)},
        {"pushed in from the right edge", QRect(760, 100, 40, 20), QSize(200, 150), QPoint(600, 124)},
        {"lifted from the bottom edge", QRect(300, 560, 60, 20), QSize(200, 150), QPoint(230, 450)},
        {"taller than the screen: its top stays on it", QRect(300, 100, 60, 20), QSize(200, 900), QPoint(230, 0)},
        {"kept inside its window's left edge", QRect(110, 100, 50, 20), QSize(190, 150), QPoint(100, 124), popover},
        {"kept inside its window's right edge", QRect(420, 100, 40, 20), QSize(190, 150), QPoint(270, 124), popover},
        {"lifted inside its window's bottom edge", QRect(300, 450, 60, 20), QSize(190, 150), QPoint(235, 370), popover},
        {"wider than its window: the screen alone bounds it", QRect(110, 100, 50, 20), QSize(400, 150), QPoint(0, 124),
         popover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnchoredPopover::placement(c.anchor, c.size, screen, c.window), c.at);
    }
}

TEST_F(SpendWindowControls, aCardsPillNearThePopoversEdgeOpensItsMenuInsideThePopover) {
    host_.setGeometry(200, 80, 360, 520);
    auto* pill = new WindowPill(
        QStringLiteral("7d"), SpendWindow::week(), presets(), [](const SpendWindow&) {}, &host_);
    // Centred under a pill this close to the left edge, a wider menu would stick out of the host,
    // so it has to be pushed to the right.
    pill->move(12, 60);
    host_.show();
    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(pill->isShowing());
    const QWidget* popover = pill->menu()->window();
    const QRect frame(host_.mapToGlobal(QPoint(0, 0)), host_.size());
    EXPECT_TRUE(frame.contains(popover->geometry()))
        << "menu at " << popover->x() << "," << popover->y() << ", popover at " << frame.x() << "," << frame.y();
    // Being moved sideways must not make the menu cover the pill; the strict comparison also
    // requires a gap between them.
    EXPECT_GT(popover->y(), pill->mapToGlobal(QPoint(0, pill->height())).y()) << "still below the pill";
}

TEST_F(SpendWindowControls, pillMenuClosedFromOutsidePicksNothing) {
    auto* pill = new WindowPill(
        QStringLiteral("7d"), SpendWindow::week(), presets(), [this](const SpendWindow& w) { picks_.push_back(w); },
        &host_);
    host_.show();
    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(pill->isShowing());
    // The popup holds the pointer while it is open, so a click elsewhere reaches it outside its rectangle.
    QWidget* popover = pill->menu()->window();
    // The position is relative to the popover: 20 px left of it and 40 px below its bottom edge,
    // so it is outside in both directions.
    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-20, popover->height() + 40));
    EXPECT_FALSE(pill->isShowing());
    // A turn is given before the check, because a wrongly queued pick would not show up until
    // then.
    oneTurn();
    EXPECT_TRUE(picks_.empty());
}

TEST_F(SpendWindowControls, customRangeSwapsTheRowsForThePickerInTheSamePopover) {
    auto* pill = new WindowPill(
        QStringLiteral("7d"), SpendWindow::week(), presets(), [this](const SpendWindow& w) { picks_.push_back(w); },
        &host_);
    host_.show();
    QTest::mouseClick(pill, Qt::LeftButton);
    WindowMenu* menu = pill->menu();
    QWidget* popover = menu->window();
    // The custom row comes last, after the presets.
    QTest::mouseClick(menu->rows().back(), Qt::LeftButton);
    ASSERT_TRUE(menu->isCustom());
    ASSERT_EQ(menu->picker()->grids().size(), 1U);
    // The picker sits in the window that was already open, so the popup is neither closed nor
    // replaced during the swap.
    EXPECT_EQ(menu->picker()->window(), popover);
    EXPECT_TRUE(pill->isShowing());

    // Cancel brings the rows back in the same popover.
    QTest::mouseClick(menu->picker()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(menu->isCustom());
    EXPECT_TRUE(pill->isShowing());

    // A range picked in the calendar goes the same deferred way as a row.
    menu->setCustom(true);
    QAbstractButton* third = dayButton(*menu->picker(), QStringLiteral("Wednesday 3 September 2025"));
    QAbstractButton* seventh = dayButton(*menu->picker(), QStringLiteral("Sunday 7 September 2025"));
    ASSERT_TRUE(third && seventh);
    // The later day is clicked first. The two clicks still give 3 to 7 September in order, and the
    // second one completes the range and closes the popover without the Apply button.
    QTest::mouseClick(seventh, Qt::LeftButton);
    QTest::mouseClick(third, Qt::LeftButton);
    EXPECT_FALSE(pill->isShowing());
    EXPECT_TRUE(picks_.empty());
    oneTurn();
    // The range ends on the day whose midnight was skipped, so the picker and the helper have to
    // agree on where that day starts.
    EXPECT_EQ(picks_, std::vector<SpendWindow>{SpendWindow::fixed(day(3), day(7))});

    // Reopened, the menu starts on its rows again.
    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(pill->isShowing());
    EXPECT_FALSE(pill->menu()->isCustom());
}

TEST_F(SpendWindowControls, presetRowHighlightFollowsThePointer) {
    PresetRow row(QStringLiteral("Last 7 days"), false, [] {});
    row.show();
    // Enter and leave are sent as events, which keeps the test independent of the real pointer.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHovering());
    // A row hidden under the pointer gets no leave event and must not come back highlighted.
    QApplication::sendEvent(&row, &enter);
    row.hide();
    EXPECT_FALSE(row.isHovering());
}

TEST_F(SpendWindowControls, segmentsHandQuickChoicesOnAtOnceAndGlide) {
    auto* segments = new WindowSegments(
        SpendWindow::week(), presets(), [this](const SpendWindow& w) { picks_.push_back(w); }, &host_);
    host_.resize(360, 60);
    segments->resize(340, 30);
    host_.show();
    ASSERT_EQ(segments->segments().size(), 5U);
    // The segments are Today, Yesterday, 7D, 30D and More, so index 2 is 7D and index 3 is 30D.
    QAbstractButton* sevenDays = segments->segments()[2];
    QAbstractButton* thirtyDays = segments->segments()[3];
    // Built with the 7 days in force, the marker already lies on their segment without an
    // animation.
    EXPECT_EQ(segments->marker().frame(), QRectF(sevenDays->geometry()));

    QTest::mouseClick(thirtyDays, Qt::LeftButton);
    // No turn of the loop is needed here: a quick segment has no popover to close first, so the
    // owner is told during the click.
    EXPECT_EQ(picks_, std::vector<SpendWindow>{SpendWindow::month()});
    EXPECT_TRUE(segments->marker().motion().isRunning());
    // Ends the glide by hand, so the next check sees the marker's resting place.
    segments->marker().motion().finish();
    EXPECT_EQ(segments->marker().frame(), QRectF(thirtyDays->geometry()));

    // The segment already on does nothing; the owner then applying the choice moves nothing.
    QTest::mouseClick(thirtyDays, Qt::LeftButton);
    EXPECT_EQ(picks_.size(), 1U);
    // The owner catches up with a choice the control already shows. The marker is on 30D, so
    // starting it again would be a visible twitch.
    segments->setCurrent(SpendWindow::month());
    EXPECT_FALSE(segments->marker().motion().isRunning());
    EXPECT_EQ(segments->marker().frame(), QRectF(thirtyDays->geometry()));

    // Under Reduce Motion the marker jumps.
    AccessibilitySettings::setReduceMotionOverride(true);
    QTest::mouseClick(sevenDays, Qt::LeftButton);
    EXPECT_FALSE(segments->marker().motion().isRunning());
    EXPECT_EQ(segments->marker().frame(), QRectF(sevenDays->geometry()));

    // The owner's window changing elsewhere drops the pending 7 days.
    segments->setCurrent(SpendWindow::today());
    EXPECT_EQ(segments->model().shown(), SpendWindow::today());
    EXPECT_EQ(segments->marker().frame(), QRectF(segments->segments()[0]->geometry()));
}

TEST_F(SpendWindowControls, segmentsMoreMenuPicksOnTheNextTurn) {
    auto* segments = new WindowSegments(
        SpendWindow::week(), presets(), [this](const SpendWindow& w) { picks_.push_back(w); }, &host_);
    segments->resize(340, 30);
    host_.show();
    // More is the last segment, whatever the number of presets before it.
    QAbstractButton* more = segments->segments().back();
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(segments->isShowingMore());
    EXPECT_EQ(rowTitles(*segments->moreMenu()),
              (QStringList{"Last 14 days", QString::fromUtf8("Custom range\xE2\x80\xA6")}));

    // Row 0 is the 14 days, the one preset without a segment of its own.
    QTest::mouseClick(segments->moreMenu()->rows()[0], Qt::LeftButton);
    EXPECT_FALSE(segments->isShowingMore());
    EXPECT_TRUE(picks_.empty());
    oneTurn();
    EXPECT_EQ(picks_, std::vector<SpendWindow>{SpendWindow::fortnight()});
    // More takes on the short title of the window chosen from its menu, so the selection stays
    // readable with the menu closed.
    EXPECT_EQ(more->text(), QStringLiteral("14d"));

    // The pending 14 days carry the checkmark; choosing them again closes the menu and does nothing.
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(segments->isShowingMore());
    EXPECT_TRUE(segments->moreMenu()->rows()[0]->isOn());
    QTest::mouseClick(segments->moreMenu()->rows()[0], Qt::LeftButton);
    EXPECT_FALSE(segments->isShowingMore());
    // Gives a wrongly queued second pick the chance to arrive; the count must stay at 1.
    oneTurn();
    EXPECT_EQ(picks_.size(), 1U);
}

TEST_F(SpendWindowControls, emptyPresetsAndUnplaceableWindowsLeaveWorkingControls) {
    // Even without presets the custom row remains, so the menu is never empty and a range can
    // still be chosen.
    WindowMenu menu(SpendWindow::week(), {}, [this](const SpendWindow& w) { picks_.push_back(w); });
    EXPECT_EQ(rowTitles(menu), QStringList{QString::fromUtf8("Custom range\xE2\x80\xA6")});

    // The ends are reversed and far outside normal dates, which tests that such a window is
    // displayed without breaking the control.
    const SpendWindow unplaceable = SpendWindow::fixed(Date{1e15}, Date{-1e15});
    auto* segments = new WindowSegments(
        unplaceable, {}, [this](const SpendWindow& w) { picks_.push_back(w); }, &host_);
    segments->resize(340, 30);
    host_.show();
    ASSERT_EQ(segments->segments().size(), 1U);
    // With no quick segments, More stands alone and counts as selected, because the current window
    // matches nothing else.
    EXPECT_TRUE(segments->segments()[0]->isSelectedForAccessibility());
    QTest::mouseClick(segments->segments()[0], Qt::LeftButton);
    ASSERT_TRUE(segments->isShowingMore());
    // The calendar opens on this month, with nothing to apply until a day is clicked.
    segments->moreMenu()->setCustom(true);
    DateRangePicker* picker = segments->moreMenu()->picker();
    EXPECT_EQ(picker->grids()[0]->title(), QStringLiteral("September 2025"));
    EXPECT_FALSE(picker->applyButton()->isEnabled());
    QAbstractButton* second = dayButton(*picker, QStringLiteral("Tuesday 2 September 2025"));
    ASSERT_NE(second, nullptr);
    // Two clicks on the same day make a range of that one day, from the 2nd to the 2nd.
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    oneTurn();
    EXPECT_EQ(picks_, std::vector<SpendWindow>{SpendWindow::fixed(day(2), day(2))});
}

TEST_F(SpendWindowControls, segmentsAreOneAccessibleGroupWithTheSelectedSegmentMarked) {
    WindowSegments segments(SpendWindow::month(), presets(), [](const SpendWindow&) {});
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&segments);
    ASSERT_NE(group, nullptr);
    // The group is named as a whole and its segments appear as children, so a screen reader can
    // announce what the choice is about and which one is in force.
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Date range"));
    QStringList children;
    for (int i = 0; i < group->childCount(); ++i) {
        const QAccessibleInterface* child = group->child(i);
        // The selected state has to be exposed through the accessibility interface, since the
        // marker's highlight is purely visual.
        children << child->text(QAccessible::Name) + (child->state().selected ? QStringLiteral(" [selected]") : "");
    }
    EXPECT_EQ(children, (QStringList{"Today", "Yesterday", "7D", "30D [selected]", "More"}));
}

} // namespace
} // namespace tw
