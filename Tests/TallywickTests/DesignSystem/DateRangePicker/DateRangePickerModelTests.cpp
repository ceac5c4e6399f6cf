// The picker's state on a zone whose clocks skip a midnight (Santiago, 7 September 2025 starts at
// 01:00): how it opens on each kind of window, how clicks and the pointer shape the range, which
// days and months may be reached, and what the summary line says.
#include "DesignSystem/DateRangePicker/DateRangePickerModel.hpp"

#include "Config/SpendWindow.hpp"
#include "Foundation/Calendar.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"
#include "TallywickTests/SpendWindowPrinting.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::dayStart;
using test::local;

// Has to stay above now, which is built from it: constants at file scope are set up in the order
// they are declared.
const Calendar santiago = calendarIn("America/Santiago");
// Midday on Wednesday 10 September 2025; three days after the skipped midnight.
const Date now = local(santiago, 2025, 9, 10, 12);

// The start of a September 2025 day (or of another month's day) in Santiago.
Date day(int d, int month = 9) {
    // Starts from midday, a time that exists on every day here, and lets dayStart find the first
    // moment. For 7 September that is 01:00, as 00:00 does not exist.
    return dayStart(santiago, local(santiago, 2025, month, d, 12));
}

struct YearMonth {
    int year;
    int month;
    bool operator==(const YearMonth&) const = default;
};

YearMonth monthOf(Date date) {
    const auto parts = santiago.dateComponents({Calendar::Component::year, Calendar::Component::month}, date);
    // A missing part becomes 0, which matches no real month, so the comparison fails instead of
    // the test crashing.
    return {parts.year.value_or(0), parts.month.value_or(0)};
}

// Keeps the model's order, so a comparison checks which months are shown, how many and in what
// order.
std::vector<YearMonth> monthsShown(const DateRangePickerModel& model) {
    std::vector<YearMonth> out;
    for (Date month : model.months()) {
        out.push_back(monthOf(month));
    }
    return out;
}

// Each case opens a model and compares its whole starting state. A rolling window seeds today
// alone and ends on the current month; a fixed range, with its ends sorted, opens on the month of
// its earlier day. The full form shows two months and the compact form one, so 30 July to 2 August
// shows only July in the compact form.
TEST(DateRangePickerModel, opensOnTheWindowInForce) {
    const struct {
        const char* name;
        SpendWindow current;
        bool compact;
        std::vector<YearMonth> months;
        std::optional<DayRange> pending;
        // Days are counted with both ends: 5 to 8 September is 4. The skipped midnight leaves only
        // 71 hours between the starts of those two days, so counting whole 24-hour spans would
        // come out one short.
        std::string label;
        // The preset row highlighted in the full form, by title.
        std::optional<std::string> presetOn;
        // False as soon as the current month is in view, even as the first of two: a range in
        // September opens the full form on September and October, and paging later stays off.
        bool laterEnabled;
    } cases[] = {
        {"rolling, full form: last month and this one, today seeded",
         SpendWindow::week(),
         false,
         {{2025, 8}, {2025, 9}},
         DayRange{day(10), day(10)},
         "10 Sept 2025 \u00B7 1 day",
         "Last 7 days",
         false},
        {"rolling, compact form: this month only",
         SpendWindow::month(),
         true,
         {{2025, 9}},
         DayRange{day(10), day(10)},
         "10 Sept 2025 \u00B7 1 day",
         "Last 30 days",
         false},
        {"fixed range given end first, across the skipped midnight",
         SpendWindow::fixed(local(santiago, 2025, 9, 8, 15), local(santiago, 2025, 9, 5, 9)),
         false,
         {{2025, 9}, {2025, 10}},
         DayRange{day(5), day(8)},
         "5 Sept 2025 to 8 Sept 2025 \u00B7 4 days",
         std::nullopt,
         false},
        {"fixed range in an earlier month, compact form",
         SpendWindow::fixed(local(santiago, 2025, 7, 30, 10), local(santiago, 2025, 8, 2, 18)),
         true,
         {{2025, 7}},
         DayRange{day(30, 7), day(2, 8)},
         "30 Jul 2025 to 2 Aug 2025 \u00B7 4 days",
         std::nullopt,
         true},
        {"the yesterday preset",
         SpendWindow::yesterday(now, santiago),
         false,
         {{2025, 9}, {2025, 10}},
         DayRange{day(9), day(9)},
         "Yesterday \u00B7 1 day",
         "Yesterday",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DateRangePickerModel model(c.current, c.compact, now, santiago);
        // Seeds the model from its window; the expectations below are for the state after this
        // call.
        model.startOnTheCurrentRange();
        EXPECT_EQ(monthsShown(model), c.months);
        EXPECT_EQ(model.pendingRange(), c.pending);
        EXPECT_EQ(model.pendingLabel(), c.label);
        EXPECT_EQ(model.isShowingLatestMonth(), !c.laterEnabled);
        EXPECT_FALSE(model.userAnchored());
        // "Apply" hands over the pending range as whole days, whatever the window's own times.
        ASSERT_TRUE(c.pending);
        EXPECT_EQ(model.apply(), SpendWindow::fixed(c.pending->lower, c.pending->upper));

        std::vector<std::string> on;
        for (const auto& row : model.presetRows()) {
            if (row.isOn) {
                on.push_back(row.title);
            }
        }
        EXPECT_EQ(on, c.presetOn ? std::vector<std::string>{*c.presetOn} : std::vector<std::string>{});
    }
}

// One step of a user's session with the picker, and what it shows afterwards.
struct Step {
    // A tap must carry a day, since the loop dereferences it; a hover without one means the
    // pointer has left the days.
    enum class Kind { tap, hover } kind;
    std::optional<Date> day;
    // The window handed on by this step, if any.
    std::optional<SpendWindow> picked;
    std::optional<DayRange> pending;
    std::string label;
};

// picked stays absent for a click that only starts a range or is ignored; the click that completes
// a range passes the window it hands on.
Step tap(Date d, std::optional<DayRange> pending, std::string label, std::optional<SpendWindow> picked = {}) {
    return {Step::Kind::tap, d, std::move(picked), pending, std::move(label)};
}

Step hover(std::optional<Date> d, std::optional<DayRange> pending, std::string label) {
    return {Step::Kind::hover, d, std::nullopt, pending, std::move(label)};
}

// Completing a range clears the selection but not the model's own window. With a rolling window
// nothing is pending afterwards, and the seeded today does not return; with the fixed one, 1 to 2
// September shows again although 9 to 10 September was just handed on.
TEST(DateRangePickerModel, clicksAndThePointerShapeTheRange) {
    const std::string pickEnd = " \u00B7 pick an end date, or apply for this day";
    const struct {
        const char* name;
        SpendWindow current;
        std::vector<Step> steps;
    } cases[] = {
        {"the first click replaces the seeded today; the preview follows the pointer both ways and stays when it "
         "leaves; the second click completes the range earlier day first",
         SpendWindow::week(),
         {
             hover(day(3), DayRange{day(10), day(10)}, "10 Sept 2025 \u00B7 1 day"),
             tap(day(6), DayRange{day(6), day(6)}, "6 Sept 2025" + pickEnd),
             hover(day(8), DayRange{day(6), day(8)}, "6 Sept 2025 to 8 Sept 2025 \u00B7 3 days"),
             hover(day(30, 8), DayRange{day(30, 8), day(6)}, "30 Aug 2025 to 6 Sept 2025 \u00B7 8 days"),
             hover(std::nullopt, DayRange{day(30, 8), day(6)}, "30 Aug 2025 to 6 Sept 2025 \u00B7 8 days"),
             // A day after today gives no preview.
             hover(day(12), DayRange{day(30, 8), day(6)}, "30 Aug 2025 to 6 Sept 2025 \u00B7 8 days"),
             tap(local(santiago, 2025, 8, 30, 18), std::nullopt, "Pick a start date",
                 SpendWindow::fixed(day(30, 8), day(6))),
         }},
        {"the same day twice, on the day whose midnight was skipped",
         SpendWindow::week(),
         {
             tap(local(santiago, 2025, 9, 7, 9), DayRange{day(7), day(7)}, "7 Sept 2025" + pickEnd),
             tap(local(santiago, 2025, 9, 7, 22), std::nullopt, "Pick a start date",
                 SpendWindow::fixed(day(7), day(7))),
         }},
        {"a click after today is ignored; a range can end today; a fixed window shows again once picked",
         SpendWindow::fixed(day(1), day(2)),
         {
             tap(day(11), DayRange{day(1), day(2)}, "1 Sept 2025 to 2 Sept 2025 \u00B7 2 days"),
             tap(day(9), DayRange{day(9), day(9)}, "Yesterday" + pickEnd),
             tap(day(11), DayRange{day(9), day(9)}, "Yesterday" + pickEnd),
             tap(day(10), DayRange{day(1), day(2)}, "1 Sept 2025 to 2 Sept 2025 \u00B7 2 days",
                 SpendWindow::fixed(day(9), day(10))),
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DateRangePickerModel model(c.current, false, now, santiago);
        model.startOnTheCurrentRange();
        int index = 0;
        // All steps of a case drive the same model, so each expectation depends on the steps
        // before it and their order matters.
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            std::optional<SpendWindow> picked;
            if (step.kind == Step::Kind::tap) {
                picked = model.tap(*step.day);
            } else {
                model.hover(step.day);
            }
            // Checked after every step, so a click that hands on a window too early fails at its
            // own step.
            EXPECT_EQ(picked, step.picked);
            EXPECT_EQ(model.pendingRange(), step.pending);
            EXPECT_EQ(model.pendingLabel(), step.label);
        }
    }
}

TEST(DateRangePickerModel, aFirstClickCanBeAppliedAsOneDay) {
    DateRangePickerModel model(SpendWindow::month(), true, now, santiago);
    model.startOnTheCurrentRange();
    // A first click only sets the anchor and hands nothing on; apply then uses that day as both
    // ends of the range.
    EXPECT_EQ(model.tap(day(4)), std::nullopt);
    EXPECT_TRUE(model.userAnchored());
    EXPECT_EQ(model.apply(), SpendWindow::fixed(day(4), day(4)));
    // Applying hands the range on and leaves the picker as it was.
    EXPECT_EQ(model.apply(), SpendWindow::fixed(day(4), day(4)));
    EXPECT_TRUE(model.userAnchored());
}

TEST(DateRangePickerModel, pagesMonthsButNeverPastTheCurrentOne) {
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        DateRangePickerModel model(SpendWindow::week(), compact, now, santiago);
        model.startOnTheCurrentRange();
        const auto opened = monthsShown(model);
        EXPECT_TRUE(model.isShowingLatestMonth());
        model.showLaterMonths();
        EXPECT_EQ(monthsShown(model), opened);

        model.showEarlierMonths();
        EXPECT_FALSE(model.isShowingLatestMonth());
        model.showEarlierMonths();
        // Paging keeps the selection where it was.
        EXPECT_EQ(model.pendingRange(), (DayRange{day(10), day(10)}));
        model.showLaterMonths();
        model.showLaterMonths();
        // Two pages back and two forward must land exactly on the opening months, so both
        // directions have to move by the same amount.
        EXPECT_EQ(monthsShown(model), opened);
        EXPECT_TRUE(model.isShowingLatestMonth());
    }
    // Paging across a year's end.
    DateRangePickerModel january(SpendWindow::week(), true, local(santiago, 2026, 1, 15, 12), santiago);
    january.startOnTheCurrentRange();
    january.showEarlierMonths();
    // One month before January 2026 has to carry into the year: December 2025, not month 0 of
    // 2026.
    EXPECT_EQ(monthsShown(january), (std::vector<YearMonth>{{2025, 12}}));
    EXPECT_FALSE(january.isShowingLatestMonth());
}

TEST(DateRangePickerModel, keepsWhatItHasForDatesTheCalendarCannotPlace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The unusable ends are not a number, or 1e15 seconds away (some 30 million years): both ends,
    // then the upper, then the lower. One such end drops the whole range, even though 3 September
    // is a valid day.
    for (const SpendWindow& broken : {SpendWindow::fixed(Date{nan}, Date{nan}), SpendWindow::fixed(day(3), Date{1e15}),
                                      SpendWindow::fixed(Date{-1e15}, day(3))}) {
        DateRangePickerModel model(broken, false, now, santiago);
        model.startOnTheCurrentRange();
        // Falls back to the current month with the next one beside it, as for a fixed range in
        // September, and not to the previous and current pair of a rolling window.
        EXPECT_EQ(monthsShown(model), (std::vector<YearMonth>{{2025, 9}, {2025, 10}}));
        EXPECT_EQ(model.pendingRange(), std::nullopt);
        EXPECT_EQ(model.pendingLabel(), "Pick a start date");
        EXPECT_EQ(model.apply(), std::nullopt);
        // The picker still works: a click starts a range.
        EXPECT_EQ(model.tap(day(2)), std::nullopt);
        EXPECT_EQ(model.tap(day(4)), SpendWindow::fixed(day(2), day(4)));
    }
}

} // namespace
} // namespace tw
