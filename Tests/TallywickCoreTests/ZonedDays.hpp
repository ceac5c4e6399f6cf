// Local wall-clock dates in a named zone, for tests that cross day boundaries and daylight-saving
// changes without relying on the machine's zone.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tw::test {

inline Calendar calendarIn(const std::string& zone) {
    auto timeZone = TimeZone::named(zone);
    if (!timeZone) {
        throw std::invalid_argument("unknown zone " + zone);
    }
    return Calendar(*timeZone);
}

// The instant of a local wall-clock time on the calendar's zone.
inline Date local(const Calendar& calendar, int year, int month, int day, int hour = 0, int minute = 0,
                  int second = 0) {
    Calendar::DateComponents parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    auto date = calendar.date(parts);
    if (!date) {
        throw std::invalid_argument("no such local date");
    }
    return *date;
}

// The start of the day `offset` days from the day of `date`.
inline Date dayStart(const Calendar& calendar, Date date, int offset = 0) {
    const auto start = calendar.startOfDay(date);
    const auto moved = calendar.dateByAdding(Calendar::Component::day, offset, *start);
    return *calendar.startOfDay(*moved);
}

} // namespace tw::test
