// The date-range picker on screen (offscreen): what each form shows when it opens, that days after
// today cannot be clicked, that the paging arrows stop at the current month, that preset rows hand
// their window on unchanged, and that Return applies.
#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/DateRangePicker/DateRangePickerModel.hpp"
#include "DesignSystem/DateRangePicker/MonthGrid.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"
#include "TallywickTests/SpendWindowPrinting.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <limits>
#include <vector>

namespace tw {
namespace {

using test::dayStart;
using test::local;

// Runs each picker in Santiago's zone at midday on 10 September 2025 and records what its
// callbacks deliver. picker() makes the view, the tests click its buttons or press keys, and
// picks_ and cancels_ show what came out.
class DateRangePickerView : public testing::Test {
protected:
    DateRangePickerView()
        : zone_("America/Santiago") {}

    static Date day(int d, int month = 9) {
        // Fetched on each call, within the fixture's lifetime; a constant at file scope would be
        // set up before the zone override exists.
        const Calendar calendar = Calendar::tallywick();
        return dayStart(calendar, local(calendar, 2025, month, d, 12));
    }
    static Date now() { return local(Calendar::tallywick(), 2025, 9, 10, 12); }

    // All pickers of a test report into the same picks_ and cancels_, so the counts add up across
    // them.
    DateRangePicker* picker(const SpendWindow& current, bool compact) {
        auto* made = new DateRangePicker(
            current, compact, now(), [this](const SpendWindow& w) { picks_.push_back(w); }, [this] { ++cancels_; });
        made->setAttribute(Qt::WA_DeleteOnClose);
        pickers_.emplace_back(made);
        return made;
    }

    // Finds a day by its accessible name, such as Monday 8 September 2025, which tells equal day
    // numbers in two months apart. Gives null when no grid has a button of that name.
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

    std::vector<SpendWindow> picks_;
    int cancels_ = 0;

private:
    // Declared before pickers_ and so destroyed after it: the pickers go while the zone is still
    // overridden.
    TimeZone::ScopedOverride zone_;
    std::vector<std::unique_ptr<DateRangePicker>> pickers_;
};

TEST_F(DateRangePickerView, opensEachFormOnItsMonths) {
    const struct {
        const char* name;
        SpendWindow current;
        bool compact;
        QStringList titles;
        // Both ends count: 28 to 31 July is 4 days and 1 to 3 August is 3, which makes 7.
        QString label;
        size_t presetRows;
    } cases[] = {
        {"full form on a rolling window",
         SpendWindow::week(),
         false,
         {"August 2025", "September 2025"},
         QString::fromUtf8("10 Sept 2025 \u00B7 1 day"),
         5},
        {"compact form on a rolling window",
         SpendWindow::week(),
         true,
         {"September 2025"},
         QString::fromUtf8("10 Sept 2025 \u00B7 1 day"),
         0},
        {"full form on a fixed range",
         SpendWindow::fixed(day(28, 7), day(3, 8)),
         false,
         {"July 2025", "August 2025"},
         QString::fromUtf8("28 Jul 2025 to 3 Aug 2025 \u00B7 7 days"),
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing here calls startOnTheCurrentRange: the picker must seed its model itself, before
        // it is shown.
        DateRangePicker* view = picker(c.current, c.compact);
        QStringList titles;
        for (const MonthGrid* grid : view->grids()) {
            titles << grid->title();
            EXPECT_EQ(grid->weekdayHeader().size(), 7);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(view->summaryLabel()->text(), c.label);
        EXPECT_EQ(view->presetButtons().size(), c.presetRows);
        EXPECT_TRUE(view->applyButton()->isEnabled());
        EXPECT_TRUE(view->applyButton()->isDefault());
        EXPECT_EQ(view->laterButton()->toolTip(), QStringLiteral("Later months"));
        EXPECT_EQ(view->earlierButton()->toolTip(), QStringLiteral("Earlier months"));
    }
}

TEST_F(DateRangePickerView, daysAfterTodayCannotBeClicked) {
    DateRangePicker* view = picker(SpendWindow::week(), true);
    view->show();
    QAbstractButton* today = dayButton(*view, QStringLiteral("Wednesday 10 September 2025"));
    QAbstractButton* tomorrow = dayButton(*view, QStringLiteral("Thursday 11 September 2025"));
    ASSERT_TRUE(today && tomorrow);
    EXPECT_TRUE(today->isEnabled());
    EXPECT_FALSE(tomorrow->isEnabled());
    QTest::mouseClick(tomorrow, Qt::LeftButton);
    // Two clicks, because a first valid click hands nothing on anyway. Had both counted, a window
    // would have been picked; had only one, the picker would be anchored. The two checks below
    // rule out both.
    QTest::mouseClick(tomorrow, Qt::LeftButton);
    EXPECT_TRUE(picks_.empty());
    EXPECT_FALSE(view->model().userAnchored());

    // A range can end today.
    QTest::mouseClick(dayButton(*view, QStringLiteral("Monday 8 September 2025")), Qt::LeftButton);
    // today was looked up before the click on the 8th, so the grid has to keep its buttons when
    // the selection changes.
    QTest::mouseClick(today, Qt::LeftButton);
    EXPECT_EQ(picks_, std::vector<SpendWindow>{SpendWindow::fixed(day(8), day(10))});
}

TEST_F(DateRangePickerView, pagingStopsAtTheCurrentMonth) {
    DateRangePicker* view = picker(SpendWindow::week(), false);
    view->show();
    EXPECT_FALSE(view->laterButton()->isEnabled());
    QTest::mouseClick(view->earlierButton(), Qt::LeftButton);
    EXPECT_TRUE(view->laterButton()->isEnabled());
    // One page moves the full form by a single month, not by the two it shows: August and
    // September become July and August.
    EXPECT_EQ(view->grids()[0]->title(), QStringLiteral("July 2025"));
    EXPECT_EQ(view->grids()[1]->title(), QStringLiteral("August 2025"));
    QTest::mouseClick(view->laterButton(), Qt::LeftButton);
    EXPECT_FALSE(view->laterButton()->isEnabled());
    EXPECT_EQ(view->grids()[1]->title(), QStringLiteral("September 2025"));
}

TEST_F(DateRangePickerView, presetRowsHandTheirWindowOnUnchanged) {
    DateRangePicker* view = picker(SpendWindow::fixed(day(1), day(2)), false);
    view->show();
    // In the middle of a custom selection.
    QTest::mouseClick(dayButton(*view, QStringLiteral("Friday 5 September 2025")), Qt::LeftButton);
    ASSERT_EQ(view->presetButtons().size(), 5U);
    // Clicks the last row, the rolling 30 days, then the second, yesterday. The first must arrive
    // as a rolling window and not as fixed days, and the half-made selection from 5 September must
    // not show up in either.
    QTest::mouseClick(view->presetButtons()[4], Qt::LeftButton);
    QTest::mouseClick(view->presetButtons()[1], Qt::LeftButton);
    EXPECT_EQ(picks_, (std::vector<SpendWindow>{SpendWindow::month(), SpendWindow::fixed(day(9), day(9))}));
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels_, 1);
    // Cancelling reports only through its own callback; the two picks stay as they were.
    EXPECT_EQ(picks_.size(), 2U);
}

TEST_F(DateRangePickerView, returnApplies) {
    DateRangePicker* view = picker(SpendWindow::week(), true);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTest::keyClick(view, Qt::Key_Return);
    // The rolling week is not handed back: Return applies the seeded range, which is today alone.
    EXPECT_EQ(picks_, std::vector<SpendWindow>{SpendWindow::fixed(day(10), day(10))});

    // Without a pending range "Apply" is off, and Return with it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DateRangePicker* broken = picker(SpendWindow::fixed(Date{nan}, Date{nan}), true);
    broken->show();
    broken->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(broken));
    EXPECT_FALSE(broken->applyButton()->isEnabled());
    EXPECT_EQ(broken->summaryLabel()->text(), QStringLiteral("Pick a start date"));
    QTest::keyClick(broken, Qt::Key_Return);
    // Still the one pick from the first picker; the second added nothing.
    EXPECT_EQ(picks_.size(), 1U);
}

} // namespace
} // namespace tw
