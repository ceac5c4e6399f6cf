// The Gregorian calendar every day computation runs on: day starts, day and month arithmetic,
// day counts and calendar fields, in one time zone. Each thread works on its own ICU calendar
// objects, so a `Calendar` value may be copied and used from any thread.
//
// Every operation answers "absent" (or false) for non-finite dates and for dates or results
// outside the years 1 to 9999 in the calendar's zone, rather than a wrapped or clamped value.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/TimeZone.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

namespace tw {

class Calendar {
public:
    enum class Component { year, month, day, hour, minute, second, weekday, weekOfYear };

    // Fields of a date as the calendar sees it. `month` and `day` count from 1; `weekday` runs
    // from 1 (Sunday) to 7 (Saturday). Absent fields were not asked for or not given.
    struct DateComponents {
        std::optional<int> year = std::nullopt;
        std::optional<int> month = std::nullopt;
        std::optional<int> day = std::nullopt;
        std::optional<int> hour = std::nullopt;
        std::optional<int> minute = std::nullopt;
        std::optional<int> second = std::nullopt;
        std::optional<int> weekday = std::nullopt;
        std::optional<int> weekOfYear = std::nullopt;

        bool operator==(const DateComponents&) const = default;
    };

    explicit Calendar(TimeZone timeZone)
        : timeZone_(std::move(timeZone)) {}

    // The shared calendar: Gregorian in the current time zone, read afresh at each call so it
    // follows zone changes while the program runs.
    static Calendar tallywick();

    const TimeZone& timeZone() const { return timeZone_; }
    static constexpr int firstWeekday() { return 1; } // Sunday
    static constexpr int minimumDaysInFirstWeek() { return 1; }

    // The first instant of the date's day. Where midnight is skipped by a daylight-saving change
    // this is the first instant that exists (01:00 on such a day).
    std::optional<Date> startOfDay(Date date) const;

    // Calendar arithmetic: `day`, `weekOfYear`, `month` and `year` keep the wall-clock time
    // (a month step from 31 January ends on the last day of February); `hour`, `minute` and
    // `second` add elapsed time. `weekday` counts as `day`.
    std::optional<Date> dateByAdding(Component component, int64_t value, Date date) const;

    // The given fields of the date; the others stay absent. All absent when the date is out of range.
    DateComponents dateComponents(std::initializer_list<Component> components, Date date) const;
    std::optional<int> component(Component component, Date date) const;

    // The instant the fields name, missing fields taken as the start of their range (month 1,
    // day 1, 00:00:00). Out-of-range fields roll over (month 13 is January of the next year).
    // `weekday` and `weekOfYear` are ignored. Absent without a year or outside the years 1-9999.
    std::optional<Date> date(const DateComponents& components) const;

    // The span of the day, week (Sunday first), month or year containing the date: from its first
    // instant to the first instant of the next one. Other components give absent.
    std::optional<DateInterval> dateInterval(Component component, Date date) const;

    bool isDate(Date date, Date inSameDayAs) const;
    bool isDateInToday(Date date) const; // "today" per `Clock::now()`

    // Whole calendar days from the day of `from` to the day of `to` (negative when `to` lies on an
    // earlier day), counted on the calendar rather than in 86,400-second steps, so daylight-saving
    // changes between the two never shift it. Only the days matter, not the times within them.
    std::optional<int64_t> days(Date from, Date to) const;

    bool operator==(const Calendar&) const = default;

private:
    TimeZone timeZone_;
};

} // namespace tw
