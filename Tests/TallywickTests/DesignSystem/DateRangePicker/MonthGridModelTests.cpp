// Month layout, texts and day looks of the picker's grid: months that start on the first and on
// the last weekday, a month with a skipped midnight, the British titles, the weekday header and
// its fallback, and the look of each day for a range.
#include "DesignSystem/DateRangePicker/MonthGridModel.hpp"

#include "Foundation/Calendar.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"
#include "TallywickTests/SpendWindowPrinting.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::dayStart;
using test::local;

TEST(MonthGridModel, laysMonthsOutInWeeksStartingOnSunday) {
    const struct {
        const char* name;
        const char* zone;
        // Any instant inside the month.
        int year, month, day, hour;
        int leading;
        int days;
        size_t rows;
    } cases[] = {
        {"February of a common year starting on Sunday", "Europe/London", 2026, 2, 14, 12, 0, 28, 4},
        {"a 31-day month starting on Saturday", "Europe/London", 2026, 8, 31, 23, 6, 31, 6},
        {"a month starting on Monday", "America/Santiago", 2025, 9, 1, 0, 1, 30, 5},
        {"a leap February starting on Thursday", "America/New_York", 2024, 2, 29, 23, 4, 29, 5},
        {"the month of the autumn change", "Europe/London", 2025, 10, 26, 12, 3, 31, 5},
        // Its first day begins at 01:00; the days after it begin at midnight again.
        {"a month whose first midnight is skipped", "America/Asuncion", 2017, 10, 15, 12, 0, 31, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Calendar calendar = calendarIn(c.zone);
        const auto weeks = MonthGridModel::weeks(local(calendar, c.year, c.month, c.day, c.hour), calendar);
        ASSERT_EQ(weeks.size(), c.rows);

        std::vector<std::optional<Date>> cells;
        for (const auto& week : weeks) {
            cells.insert(cells.end(), week.begin(), week.end());
        }
        for (int i = 0; i < c.leading; ++i) {
            EXPECT_FALSE(cells[static_cast<size_t>(i)]) << "leading cell " << i;
        }
        // Every day of the month in order, each the start of its own day, then only padding.
        for (int n = 1; n <= c.days; ++n) {
            const auto& cell = cells[static_cast<size_t>(c.leading + n - 1)];
            ASSERT_TRUE(cell) << "day " << n;
            EXPECT_EQ(*cell, dayStart(calendar, local(calendar, c.year, c.month, n, 12))) << "day " << n;
        }
        for (size_t i = static_cast<size_t>(c.leading + c.days); i < cells.size(); ++i) {
            EXPECT_FALSE(cells[i]) << "trailing cell " << i;
        }
        // No row made only of padding.
        EXPECT_TRUE(weeks.front()[6]);
        EXPECT_TRUE(weeks.back()[0]);
    }
}

TEST(MonthGridModel, theDayAfterASkippedMidnightStartsLate) {
    const Calendar santiago = calendarIn("America/Santiago");
    const auto weeks = MonthGridModel::weeks(local(santiago, 2025, 9, 20), santiago);
    ASSERT_EQ(weeks.size(), 5U);
    // Sunday 7 September begins at 01:00: its cell is that instant, not a midnight that never was.
    EXPECT_EQ(weeks[1][0], local(santiago, 2025, 9, 7, 1));
}

TEST(MonthGridModel, monthsWithoutAPlaceInTheCalendarHaveNoWeeks) {
    const Calendar london = calendarIn("Europe/London");
    for (const Date month : {Date{1e15}, Date{-1e15}}) {
        EXPECT_TRUE(MonthGridModel::weeks(month, london).empty());
    }
}

TEST(MonthGridModel, titlesAndSpokenDaysAreBritishInTheCalendarsZone) {
    const Calendar santiago = calendarIn("America/Santiago");
    // 22:30 on Saturday 6 September in Santiago is already the 7th in London.
    const Date lateEvening = local(santiago, 2025, 9, 6, 22, 30);
    EXPECT_EQ(MonthGridModel::spokenLabel(lateEvening, santiago), "Saturday 6 September 2025");
    EXPECT_EQ(MonthGridModel::spokenLabel(lateEvening, calendarIn("Europe/London")), "Sunday 7 September 2025");
    EXPECT_EQ(MonthGridModel::monthTitle(local(santiago, 2025, 8, 31, 23, 30), santiago), "August 2025");
    EXPECT_EQ(MonthGridModel::monthTitle(local(santiago, 2025, 8, 31, 23, 30), calendarIn("UTC")), "September 2025");
}

TEST(MonthGridModel, weekdayHeaderStartsAtTheFirstWeekdayAndFallsBack) {
    const std::vector<std::string> german = {"S", "M", "D", "M", "D", "F", "S"};
    const std::vector<std::string> fallback = {"S", "M", "T", "W", "T", "F", "S"};
    const struct {
        std::vector<std::string> symbols;
        int firstWeekday;
        std::vector<std::string> header;
    } cases[] = {
        {german, 1, german},
        {german, 2, {"M", "D", "M", "D", "F", "S", "S"}},
        {german, 7, {"S", "S", "M", "D", "M", "D", "F"}},
        {{}, 1, fallback},
        {{"S", "M", "T"}, 1, fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MonthGridModel::weekdayInitials(c.symbols, c.firstWeekday), c.header);
    }
    // Whatever the user's locale, the header has seven initials.
    EXPECT_EQ(MonthGridModel::veryShortSymbols().size(), 7U);
}

TEST(MonthGridModel, daysLookAsTheRangeSaysAndFutureDaysTakeNoInput) {
    using Look = MonthGridModel::DayLook;
    using Color = MonthGridModel::NumberColor;
    using Ground = MonthGridModel::Background;
    const Calendar london = calendarIn("Europe/London");
    const auto d = [&](int day) { return dayStart(london, local(london, 2025, 3, day, 12)); };
    const Date today = d(10);
    const Look plain{Color::primary, Ground::none, false, 1.0, true};
    const Look edge{Color::white, Ground::edgeTile, false, 1.0, true};
    const Look band{Color::primary, Ground::band, false, 1.0, true};
    const Look ringed{Color::primary, Ground::none, true, 1.0, true};
    const Look future{Color::tertiary, Ground::none, false, 0.35, false};
    const struct {
        const char* name;
        Date day;
        std::optional<DayRange> selection;
        Look look;
    } cases[] = {
        {"first day of a range", d(3), DayRange{d(3), d(6)}, edge},
        {"inside a range", d(4), DayRange{d(3), d(6)}, band},
        {"last day of a range", d(6), DayRange{d(3), d(6)}, edge},
        {"outside a range", d(7), DayRange{d(3), d(6)}, plain},
        {"today outside the range", today, DayRange{d(3), d(6)}, ringed},
        {"today as the end of a range is a tile without a ring", today, DayRange{d(8), today}, edge},
        {"today as a single day is one solid tile", today, DayRange{today, today}, edge},
        {"today in the middle of a range", today, DayRange{d(8), d(12)},
         Look{Color::primary, Ground::band, true, 1.0, true}},
        {"no selection", d(2), std::nullopt, plain},
        {"a day after today", d(11), std::nullopt, future},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonthGridModel::look(c.day, c.selection, today, today), c.look);
    }
}

} // namespace
} // namespace tw
