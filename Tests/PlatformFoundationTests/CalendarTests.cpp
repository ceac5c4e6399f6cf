// Calendar arithmetic in pinned zones, across skipped and repeated midnights.
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/ISO8601Format.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tw {
namespace {

using test::dateAt;
using Component = Calendar::Component;

// Checks calendar arithmetic by running tables of cases, each naming a zone, input instants and
// the expected result. Timestamps carry their UTC offset, so a wall time that occurs twice can be
// named in either occurrence. Dates from most tables are compared as formatted text, which makes a
// failure readable and lets an absent result show up as a plain mismatch. Tests that depend on the
// current time or zone pin it with scoped overrides, which last until the enclosing block ends.
Calendar in(const char* zone) {
    // The result is dereferenced unchecked, so pass only names that TimeZone::named can resolve.
    return Calendar(*TimeZone::named(zone));
}

// Expected values pass through here as well, so the offset they are written with does not matter:
// 01:00-03:00 and 04:00Z print alike.
std::string text(std::optional<Date> date) {
    return date ? ISO8601Format::string(*date) : "absent";
}

// Santiago skips midnight on 2025-09-07 (00:00 -04 becomes 01:00 -03) and repeats 23:00-24:00 on
// 2025-04-05. The Azores repeat midnight itself on 2025-10-26 (01:00 +00 becomes 00:00 -01).
// London and New York change at night, away from midnight.
TEST(Calendar, startOfDayIsTheFirstInstantOfTheLocalDay) {
    struct Case {
        const char* zone;
        const char* date;
        const char* start;
    };
    // The New York row shows why subtracting the wall-clock time is not enough: 12:00-04:00 less
    // twelve hours is 23:00-05:00 on the day before, while the day began only eleven hours
    // earlier. The second Santiago row feeds a start of day back in and must get it back
    // unchanged.
    const Case cases[] = {
        {"America/Santiago", "2025-09-07T12:00:00-03:00", "2025-09-07T01:00:00-03:00"},
        {"America/Santiago", "2025-09-07T01:00:00-03:00", "2025-09-07T01:00:00-03:00"},
        {"America/Santiago", "2025-09-06T23:59:59-04:00", "2025-09-06T00:00:00-04:00"},
        {"America/Santiago", "2025-04-06T10:00:00-04:00", "2025-04-06T00:00:00-04:00"},
        // The second 23:30 of the repeated hour still belongs to 5 April.
        {"America/Santiago", "2025-04-05T23:30:00-04:00", "2025-04-05T00:00:00-03:00"},
        // Both occurrences of 00:30 lie in a day that starts at the first midnight.
        {"Atlantic/Azores", "2025-10-26T00:30:00+00:00", "2025-10-26T00:00:00+00:00"},
        {"Atlantic/Azores", "2025-10-26T00:30:00-01:00", "2025-10-26T00:00:00+00:00"},
        {"Europe/London", "2025-03-30T12:00:00+01:00", "2025-03-30T00:00:00Z"},
        {"Europe/London", "2025-10-26T23:30:00Z", "2025-10-26T00:00:00+01:00"},
        {"America/New_York", "2025-03-09T12:00:00-04:00", "2025-03-09T00:00:00-05:00"},
        // The same instant falls on different days in different zones.
        {"America/New_York", "2025-03-04T03:00:00Z", "2025-03-03T00:00:00-05:00"},
        {"UTC", "2025-03-04T03:00:00Z", "2025-03-04T00:00:00Z"},
        {"UTC", "2000-12-31T23:59:59.5Z", "2000-12-31T00:00:00Z"},
    };
    for (const auto& c : cases) {
        // All rows share one expectation, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string(c.zone) + " " + c.date);
        EXPECT_EQ(text(in(c.zone).startOfDay(dateAt(c.date))), text(dateAt(c.start)));
    }
}

TEST(Calendar, dateIntervalSpansTheWholeUnitWhateverItsLength) {
    struct Case {
        const char* zone;
        Component unit;
        const char* date;
        const char* start;
        // The end is exclusive: it is the first instant of the following unit.
        const char* end;
    };
    // The lengths follow from the offsets. Santiago's 7 September runs from 04:00Z to 03:00Z the
    // next day, 23 hours; London's 26 October from 23:00Z to 00:00Z two dates later, 25 hours.
    // March in New York is 743 hours, one short of 31 full days.
    const Case cases[] = {
        // A 23-hour day that starts at 01:00, and the day after it starting at midnight again.
        {"America/Santiago", Component::day, "2025-09-07T12:00:00-03:00", "2025-09-07T01:00:00-03:00",
         "2025-09-08T00:00:00-03:00"},
        {"America/Santiago", Component::day, "2025-09-06T12:00:00-04:00", "2025-09-06T00:00:00-04:00",
         "2025-09-07T01:00:00-03:00"},
        {"Europe/London", Component::day, "2025-10-26T12:00:00Z", "2025-10-26T00:00:00+01:00", "2025-10-27T00:00:00Z"},
        // A 25-hour day from the first of two midnights, and the day before it ending there.
        {"Atlantic/Azores", Component::day, "2025-10-26T00:30:00+00:00", "2025-10-26T00:00:00+00:00",
         "2025-10-27T00:00:00-01:00"},
        {"Atlantic/Azores", Component::day, "2025-10-25T12:00:00+00:00", "2025-10-25T00:00:00+00:00",
         "2025-10-26T00:00:00+00:00"},
        {"America/New_York", Component::month, "2025-02-14T12:00:00-05:00", "2025-02-01T00:00:00-05:00",
         "2025-03-01T00:00:00-05:00"},
        {"America/New_York", Component::month, "2025-03-31T23:00:00-04:00", "2025-03-01T00:00:00-05:00",
         "2025-04-01T00:00:00-04:00"},
        {"UTC", Component::year, "2024-07-01T00:00:00Z", "2024-01-01T00:00:00Z", "2025-01-01T00:00:00Z"},
        // Weeks start on Sunday and may straddle a month or year.
        {"UTC", Component::weekOfYear, "2025-03-05T10:00:00Z", "2025-03-02T00:00:00Z", "2025-03-09T00:00:00Z"},
        {"UTC", Component::weekOfYear, "2025-01-01T10:00:00Z", "2024-12-29T00:00:00Z", "2025-01-05T00:00:00Z"},
        {"UTC", Component::weekOfYear, "2025-03-02T00:00:00Z", "2025-03-02T00:00:00Z", "2025-03-09T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date);
        const auto interval = in(c.zone).dateInterval(c.unit, dateAt(c.date));
        // The lines below dereference the interval, so a missing one has to stop the test here;
        // the remaining rows are then not run.
        ASSERT_TRUE(interval.has_value());
        EXPECT_EQ(text(interval->start), text(dateAt(c.start)));
        EXPECT_EQ(text(interval->end()), text(dateAt(c.end)));
    }
    // An hour is a valid step for dateByAdding but not a unit dateInterval answers for, even with
    // a valid date.
    EXPECT_FALSE(in("UTC").dateInterval(Component::hour, dateAt("2025-03-05T10:00:00Z")).has_value());
}

TEST(Calendar, dateByAddingKeepsTheWallClockForDaysAndElapsedTimeForHours) {
    struct Case {
        const char* zone;
        Component unit;
        int64_t value;
        const char* date;
        const char* expected;
    };
    // Days, weeks, months and years move the local date and keep the time of day; hours, minutes
    // and seconds add a fixed duration. The two London rows start at the same instant and differ
    // only in this: one day gives 12:00+01:00, 24 hours give 13:00+01:00. In the gap row, 00:30 on
    // 7 September does not exist, so the result is pushed on by the gap's hour to 01:30.
    const Case cases[] = {
        // 12:00 stays 12:00 across the change: 23 hours later in London, 25 in Santiago in April.
        {"Europe/London", Component::day, 1, "2025-03-29T12:00:00Z", "2025-03-30T12:00:00+01:00"},
        {"America/Santiago", Component::day, 1, "2025-04-05T12:00:00-03:00", "2025-04-06T12:00:00-04:00"},
        // A wall time that does not exist moves past the gap.
        {"America/Santiago", Component::day, 1, "2025-09-06T00:30:00-04:00", "2025-09-07T01:30:00-03:00"},
        {"America/New_York", Component::day, -29, "2025-03-30T00:00:00-04:00", "2025-03-01T00:00:00-05:00"},
        {"Europe/London", Component::hour, 24, "2025-03-29T12:00:00Z", "2025-03-30T13:00:00+01:00"},
        {"UTC", Component::second, -1, "2025-01-01T00:00:00Z", "2024-12-31T23:59:59Z"},
        {"UTC", Component::minute, 90, "2025-01-01T00:00:00Z", "2025-01-01T01:30:00Z"},
        {"UTC", Component::weekOfYear, 2, "2025-12-25T08:00:00Z", "2026-01-08T08:00:00Z"},
        // Month and year steps end on the last day of a shorter month.
        {"UTC", Component::month, 1, "2025-01-31T10:00:00Z", "2025-02-28T10:00:00Z"},
        {"UTC", Component::month, -12, "2025-03-15T10:00:00Z", "2024-03-15T10:00:00Z"},
        {"UTC", Component::year, 1, "2024-02-29T10:00:00Z", "2025-02-28T10:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date + " + " + std::to_string(c.value));
        EXPECT_EQ(text(in(c.zone).dateByAdding(c.unit, c.value, dateAt(c.date))), text(dateAt(c.expected)));
    }
}

TEST(Calendar, daysCountsCalendarDaysNotElapsedTime) {
    struct Case {
        const char* zone;
        const char* from;
        const char* to;
        int64_t expected;
    };
    // Only the local dates matter: 23:59 to 00:01 is two minutes but counts 1, and noon on the 4th
    // back to 18:00 on the 1st is less than three full days but counts -3. In the last row, 9999
    // years of 365 days plus 2424 Gregorian leap days make 3652059 days, and the distance from the
    // first to the last is one less.
    const Case cases[] = {
        {"UTC", "2025-03-03T23:59:00Z", "2025-03-04T00:01:00Z", 1},
        {"UTC", "2025-03-04T00:01:00Z", "2025-03-04T23:59:00Z", 0},
        {"UTC", "2025-03-04T12:00:00Z", "2025-03-01T18:00:00Z", -3},
        // Across each kind of change, and from and to the day whose midnight is skipped.
        {"America/Santiago", "2025-09-06T00:00:00-04:00", "2025-09-07T01:00:00-03:00", 1},
        {"America/Santiago", "2025-09-07T01:00:00-03:00", "2025-09-08T00:00:00-03:00", 1},
        {"America/Santiago", "2025-09-07T23:00:00-03:00", "2025-09-01T00:00:00-04:00", -6},
        {"Europe/London", "2025-10-25T00:00:00+01:00", "2025-10-27T00:00:00Z", 2},
        {"Europe/London", "2025-03-01T00:00:00Z", "2025-04-01T00:00:00+01:00", 31},
        {"America/New_York", "2025-03-08T23:00:00-05:00", "2025-03-09T00:30:00-05:00", 1},
        // The zone decides which days two instants fall on.
        {"America/New_York", "2025-03-04T03:00:00Z", "2025-03-04T06:00:00Z", 1},
        {"UTC", "2025-03-04T03:00:00Z", "2025-03-04T06:00:00Z", 0},
        {"UTC", "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z", 3652058},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.from + " -> " + c.to);
        // The sign follows the argument order: a second date earlier than the first gives a
        // negative count.
        EXPECT_EQ(in(c.zone).days(dateAt(c.from), dateAt(c.to)), c.expected);
    }
}

TEST(Calendar, componentsReadTheLocalFields) {
    const Calendar santiago = in("America/Santiago");
    const Date date = dateAt("2025-09-07T01:30:15-03:00"); // a Sunday
    const auto parts = santiago.dateComponents({Component::year, Component::month, Component::day, Component::hour,
                                                Component::minute, Component::second, Component::weekday},
                                               date);
    // The weekday is 1 for Sunday. The eighth field was not requested and so stays empty. The hour
    // reads 1 although only 30 minutes of this day have passed, because fields come from the wall
    // clock and not from time since the day began.
    EXPECT_EQ(parts, (Calendar::DateComponents{2025, 9, 7, 1, 30, 15, 1, std::nullopt}));
    // Fields left out of the request stay empty even though the date could supply them.
    EXPECT_EQ(santiago.dateComponents({Component::day}, date), (Calendar::DateComponents{.day = 7}));
    // Saturday is 7, the top of the weekday range.
    EXPECT_EQ(in("UTC").component(Component::weekday, dateAt("2025-09-06T23:59:59Z")), 7);
    // 1 January 2025 is a Wednesday, and the Sunday-based week around it, 29 December to 4
    // January, counts as week 1. The next day, a Sunday, therefore opens week 2.
    EXPECT_EQ(in("UTC").component(Component::weekOfYear, dateAt("2025-01-04T12:00:00Z")), 1);
    EXPECT_EQ(in("UTC").component(Component::weekOfYear, dateAt("2025-01-05T12:00:00Z")), 2);
}

TEST(Calendar, dateFromComponentsRollsOverAndStartsSkippedMidnightsLate) {
    struct Case {
        const char* zone;
        Calendar::DateComponents components;
        const char* expected;
    };
    // Fields past their range carry into the next larger one: month 13 becomes January of the
    // following year, 30 February lands two days after the 28th, day 0 is the last day of the
    // previous month, and 86400 seconds make a full day. Absent fields take their lowest value, so
    // a year alone means midnight on 1 January.
    const Case cases[] = {
        {"America/Santiago", {.year = 2025, .month = 9, .day = 7}, "2025-09-07T01:00:00-03:00"},
        // A wall time that occurs twice names its first occurrence.
        {"Atlantic/Azores", {.year = 2025, .month = 10, .day = 26}, "2025-10-26T00:00:00+00:00"},
        {"Europe/London", {.year = 2025, .month = 7, .day = 1, .hour = 9, .minute = 30}, "2025-07-01T09:30:00+01:00"},
        {"UTC", {.year = 2025, .month = 13, .day = 1}, "2026-01-01T00:00:00Z"},
        {"UTC", {.year = 2025, .month = 2, .day = 30}, "2025-03-02T00:00:00Z"},
        {"UTC", {.year = 2025, .month = 3, .day = 0}, "2025-02-28T00:00:00Z"},
        {"UTC", {.year = 2025}, "2025-01-01T00:00:00Z"},
        {"UTC", {.year = 2025, .month = 1, .day = 1, .second = 86400}, "2025-01-02T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.expected);
        EXPECT_EQ(text(in(c.zone).date(c.components)), text(dateAt(c.expected)));
    }
    const Calendar utc = in("UTC");
    // The year is the one field here without a default; leaving it out gives no date.
    EXPECT_FALSE(utc.date({.month = 3, .day = 1}).has_value());
    EXPECT_FALSE(utc.date({.year = 0, .month = 12, .day = 31}).has_value());
    EXPECT_FALSE(utc.date({.year = 10000, .month = 1, .day = 1}).has_value());
    // The range is judged after the carry: 32 December 9999 would be 1 January 10000.
    EXPECT_FALSE(utc.date({.year = 9999, .month = 12, .day = 32}).has_value());
    // Extreme values must come back as absent and not wrap round into a plausible date.
    EXPECT_FALSE(utc.date({.year = 2025, .day = std::numeric_limits<int>::max()}).has_value());
    EXPECT_FALSE(utc.date({.year = std::numeric_limits<int>::min()}).has_value());
}

// Beyond the years 1-9999, or not a time at all: every operation answers absent or false.
TEST(Calendar, datesOutsideTheFourDigitYearsGiveNoAnswer) {
    const Calendar utc = in("UTC");
    // Before 1582 the calendar is Julian: its 1 January of year 1 is the earliest date it takes.
    const Date first = Date::distantPast();
    // The lower bound itself is accepted; one second earlier is refused further down.
    EXPECT_EQ(utc.startOfDay(first), first);
    EXPECT_EQ(utc.dateComponents({Component::year, Component::month, Component::day}, first),
              (Calendar::DateComponents{.year = 1, .month = 1, .day = 1}));
    // The last second of 9999 is still accepted as input.
    EXPECT_EQ(text(utc.startOfDay(dateAt("9999-12-31T23:59:59Z"))), "9999-12-31T00:00:00Z");

    // The first two lie one second beyond either bound. NaN needs its own row because it compares
    // false with both bounds, so a check for "too small or too large" alone would let it through.
    const Date outside[] = {
        first.addingTimeInterval(-1),
        dateAt("9999-12-31T23:59:59Z").addingTimeInterval(1),
        Date{std::numeric_limits<double>::quiet_NaN()},
        Date{std::numeric_limits<double>::infinity()},
        Date{-std::numeric_limits<double>::infinity()},
        Date{1e300},
    };
    for (const Date date : outside) {
        SCOPED_TRACE(date.timeIntervalSinceReferenceDate);
        EXPECT_FALSE(utc.startOfDay(date).has_value());
        EXPECT_FALSE(utc.dateByAdding(Component::day, 1, date).has_value());
        // Adding nothing is refused too, which shows that the input date is checked and not just
        // the result.
        EXPECT_FALSE(utc.dateByAdding(Component::second, 0, date).has_value());
        EXPECT_FALSE(utc.component(Component::year, date).has_value());
        // dateComponents has no absent form; it answers with a value whose fields are all empty.
        EXPECT_EQ(utc.dateComponents({Component::year, Component::day}, date), Calendar::DateComponents{});
        EXPECT_FALSE(utc.dateInterval(Component::day, date).has_value());
        // The bad date is tried in both positions, since each argument has to be checked.
        EXPECT_FALSE(utc.days(date, first).has_value());
        EXPECT_FALSE(utc.days(first, date).has_value());
        // A date out of range is not even on the same day as itself.
        EXPECT_FALSE(utc.isDate(date, date));
    }
    // West of Greenwich the first instant is still in year 0 locally.
    EXPECT_FALSE(in("America/New_York").startOfDay(first).has_value());

    // Results that would leave the range are refused as well.
    const Date late = dateAt("9999-12-31T12:00:00Z");
    EXPECT_FALSE(utc.dateByAdding(Component::day, 1, late).has_value());
    // Twelve hours from noon reaches exactly midnight of year 10000, the first instant past the
    // range.
    EXPECT_FALSE(utc.dateByAdding(Component::hour, 12, late).has_value());
    // The largest and smallest 64-bit steps would overflow if added or multiplied out before being
    // checked.
    EXPECT_FALSE(utc.dateByAdding(Component::second, std::numeric_limits<int64_t>::max(), late).has_value());
    EXPECT_FALSE(utc.dateByAdding(Component::day, std::numeric_limits<int64_t>::min(), late).has_value());
    EXPECT_FALSE(utc.dateByAdding(Component::year, -10000, late).has_value());
    // The year 9999 starts within range, but its exclusive end would be 1 January 10000, so the
    // whole interval is refused.
    EXPECT_FALSE(utc.dateInterval(Component::year, late).has_value());
}

TEST(Calendar, sameDayAndTodayAreJudgedInTheCalendarsZone) {
    const Date lateEvening = dateAt("2025-03-03T23:30:00Z");
    const Date pastMidnight = dateAt("2025-03-04T00:30:00Z");
    // In New York the two instants are 18:30 and 19:30 on 3 March, while in UTC midnight falls
    // between them.
    EXPECT_FALSE(in("UTC").isDate(lateEvening, pastMidnight));
    EXPECT_TRUE(in("America/New_York").isDate(lateEvening, pastMidnight));

    // This pins the current time, ten minutes after Santiago's late start of day, until the test
    // ends.
    Clock::ScopedOverride now(dateAt("2025-09-07T01:10:00-03:00"));
    const Calendar santiago = in("America/Santiago");
    EXPECT_TRUE(santiago.isDateInToday(dateAt("2025-09-07T23:59:59-03:00")));
    // One second before the day's first instant, and so already yesterday.
    EXPECT_FALSE(santiago.isDateInToday(dateAt("2025-09-06T23:59:59-04:00")));
    // The pinned time is 04:10 on 7 September in UTC, so the last second of the 6th is not today
    // there either.
    EXPECT_FALSE(in("UTC").isDateInToday(dateAt("2025-09-06T23:59:59Z")));
}

TEST(Calendar, tallywickFollowsTheCurrentZone) {
    {
        // The inner block limits the override, so the comparison after it runs with the zone that
        // was current before.
        TimeZone::ScopedOverride zone("America/Santiago");
        EXPECT_EQ(Calendar::tallywick().timeZone().identifier(), "America/Santiago");
        // Santiago's skipped midnight makes the day start at 01:00-03:00, which prints as 04:00Z;
        // a start computed in UTC would print 00:00Z.
        EXPECT_EQ(text(Calendar::tallywick().startOfDay(dateAt("2025-09-07T12:00:00-03:00"))), "2025-09-07T04:00:00Z");
    }
    EXPECT_EQ(Calendar::tallywick(), Calendar(TimeZone::current()));
}

} // namespace
} // namespace tw
