// Calendar operations on this thread's ICU Gregorian calendar for the zone. Every operation sets
// the calendar's time (or fields) first, so no state carries over between calls.
#include "Foundation/Calendar.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/ICUSupport.hpp"

#include <cmath>
#include <limits>

namespace tw {
namespace {

using Component = Calendar::Component;

// Well outside the years 1-9999 in any zone; keeps absurd values away from ICU altogether.
constexpr double earliestMillis = -70'000'000'000'000.0;
constexpr double latestMillis = 260'000'000'000'000.0;

bool fieldsInRange(const icu::GregorianCalendar& cal) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t era = cal.get(UCAL_ERA, status);
    const int32_t year = cal.get(UCAL_YEAR, status);
    return U_SUCCESS(status) && era == icu::GregorianCalendar::AD && year >= 1 && year <= 9999;
}

// This thread's calendar set to the date, or null when the date is out of range.
icu::GregorianCalendar* calendarAt(const TimeZone& zone, Date date) {
    const double millis = detail::udate(date);
    if (!std::isfinite(millis) || millis < earliestMillis || millis > latestMillis) {
        return nullptr;
    }
    auto& cal = detail::icuCalendar(zone.identifier());
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(millis, status);
    if (U_FAILURE(status) || !fieldsInRange(cal)) {
        return nullptr;
    }
    return &cal;
}

// The calendar's current time when it lies in range.
std::optional<Date> currentDate(icu::GregorianCalendar& cal) {
    UErrorCode status = U_ZERO_ERROR;
    const double millis = cal.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis) || !fieldsInRange(cal)) {
        return std::nullopt;
    }
    return detail::fromUDate(millis);
}

int32_t field(const icu::GregorianCalendar& cal, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    return cal.get(which, status);
}

// Midnight of the civil day, or the first instant after it when midnight is skipped (ICU's
// default for a skipped wall time is the offset before the change, which lands after the gap).
// `month0` counts from 0 and `day` may run over; the calendar rolls it into the next month.
std::optional<Date> startOfCivilDay(icu::GregorianCalendar& cal, int32_t year, int32_t month0, int32_t day) {
    cal.clear();
    cal.set(year, month0, day);
    return currentDate(cal);
}

struct Day {
    int32_t year;
    int32_t month0;
    int32_t day;
};

Day dayOf(const icu::GregorianCalendar& cal) {
    return {field(cal, UCAL_YEAR), field(cal, UCAL_MONTH), field(cal, UCAL_DATE)};
}

std::optional<int> read(const icu::GregorianCalendar& cal, Component component) {
    switch (component) {
    case Component::year:
        return field(cal, UCAL_YEAR);
    case Component::month:
        return field(cal, UCAL_MONTH) + 1;
    case Component::day:
        return field(cal, UCAL_DATE);
    case Component::hour:
        return field(cal, UCAL_HOUR_OF_DAY);
    case Component::minute:
        return field(cal, UCAL_MINUTE);
    case Component::second:
        return field(cal, UCAL_SECOND);
    case Component::weekday:
        return field(cal, UCAL_DAY_OF_WEEK);
    case Component::weekOfYear:
        return field(cal, UCAL_WEEK_OF_YEAR);
    }
    return std::nullopt;
}

} // namespace

Calendar Calendar::tallywick() {
    return Calendar(TimeZone::current());
}

std::optional<Date> Calendar::startOfDay(Date date) const {
    auto* cal = calendarAt(timeZone_, date);
    if (cal == nullptr) {
        return std::nullopt;
    }
    const Day d = dayOf(*cal);
    return startOfCivilDay(*cal, d.year, d.month0, d.day);
}

std::optional<Date> Calendar::dateByAdding(Component component, int64_t value, Date date) const {
    double unitSeconds = 0;
    UCalendarDateFields calendarField = UCAL_DATE;
    switch (component) {
    case Component::hour:
        unitSeconds = 3600;
        break;
    case Component::minute:
        unitSeconds = 60;
        break;
    case Component::second:
        unitSeconds = 1;
        break;
    case Component::day:
    case Component::weekday:
        calendarField = UCAL_DATE;
        break;
    case Component::weekOfYear:
        calendarField = UCAL_WEEK_OF_YEAR;
        break;
    case Component::month:
        calendarField = UCAL_MONTH;
        break;
    case Component::year:
        calendarField = UCAL_YEAR;
        break;
    }
    auto* cal = calendarAt(timeZone_, date);
    if (cal == nullptr) {
        return std::nullopt;
    }
    if (unitSeconds != 0) {
        // Elapsed time: a plain sum, which needs no calendar beyond the range check.
        const Date result = date.addingTimeInterval(static_cast<double>(value) * unitSeconds);
        if (calendarAt(timeZone_, result) == nullptr) {
            return std::nullopt;
        }
        return result;
    }
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt; // far beyond any in-range result
    }
    UErrorCode status = U_ZERO_ERROR;
    cal->add(calendarField, static_cast<int32_t>(value), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return currentDate(*cal);
}

Calendar::DateComponents Calendar::dateComponents(std::initializer_list<Component> components, Date date) const {
    DateComponents result;
    auto* cal = calendarAt(timeZone_, date);
    if (cal == nullptr) {
        return result;
    }
    for (const Component c : components) {
        const std::optional<int> value = read(*cal, c);
        switch (c) {
        case Component::year:
            result.year = value;
            break;
        case Component::month:
            result.month = value;
            break;
        case Component::day:
            result.day = value;
            break;
        case Component::hour:
            result.hour = value;
            break;
        case Component::minute:
            result.minute = value;
            break;
        case Component::second:
            result.second = value;
            break;
        case Component::weekday:
            result.weekday = value;
            break;
        case Component::weekOfYear:
            result.weekOfYear = value;
            break;
        }
    }
    return result;
}

std::optional<int> Calendar::component(Component component, Date date) const {
    auto* cal = calendarAt(timeZone_, date);
    if (cal == nullptr) {
        return std::nullopt;
    }
    return read(*cal, component);
}

std::optional<Date> Calendar::date(const DateComponents& components) const {
    if (!components.year) {
        return std::nullopt;
    }
    // Far enough to roll over freely, small enough that ICU's integer fields cannot overflow.
    constexpr int limit = 100'000'000;
    for (const auto& value :
         {components.year, components.month, components.day, components.hour, components.minute, components.second}) {
        if (value && (*value < -limit || *value > limit)) {
            return std::nullopt;
        }
    }
    if (*components.year < -100'000 || *components.year > 100'000) {
        return std::nullopt;
    }
    auto& cal = detail::icuCalendar(timeZone_.identifier());
    cal.clear();
    cal.set(UCAL_YEAR, *components.year);
    cal.set(UCAL_MONTH, components.month.value_or(1) - 1);
    cal.set(UCAL_DATE, components.day.value_or(1));
    cal.set(UCAL_HOUR_OF_DAY, components.hour.value_or(0));
    cal.set(UCAL_MINUTE, components.minute.value_or(0));
    cal.set(UCAL_SECOND, components.second.value_or(0));
    return currentDate(cal);
}

std::optional<DateInterval> Calendar::dateInterval(Component component, Date date) const {
    auto* cal = calendarAt(timeZone_, date);
    if (cal == nullptr) {
        return std::nullopt;
    }
    const Day d = dayOf(*cal);
    Day first = d;
    Day next = d;
    switch (component) {
    case Component::day:
        next.day += 1;
        break;
    case Component::weekOfYear: {
        const int32_t back = (field(*cal, UCAL_DAY_OF_WEEK) - UCAL_SUNDAY + 7) % 7;
        first.day -= back;
        next.day = first.day + 7;
        break;
    }
    case Component::month:
        first.day = next.day = 1;
        next.month0 += 1;
        break;
    case Component::year:
        first.month0 = next.month0 = 0;
        first.day = next.day = 1;
        next.year += 1;
        break;
    default:
        return std::nullopt;
    }
    // Both ends from fields rather than by adding to the start: a start moved past a skipped
    // midnight must not move the end.
    const auto start = startOfCivilDay(*cal, first.year, first.month0, first.day);
    const auto end = startOfCivilDay(*cal, next.year, next.month0, next.day);
    if (!start || !end) {
        return std::nullopt;
    }
    return DateInterval(*start, *end);
}

bool Calendar::isDate(Date date, Date inSameDayAs) const {
    auto* cal = calendarAt(timeZone_, date);
    if (cal == nullptr) {
        return false;
    }
    const int32_t first = field(*cal, UCAL_JULIAN_DAY);
    cal = calendarAt(timeZone_, inSameDayAs);
    return cal != nullptr && field(*cal, UCAL_JULIAN_DAY) == first;
}

bool Calendar::isDateInToday(Date date) const {
    return isDate(date, Clock::now());
}

std::optional<int64_t> Calendar::days(Date from, Date to) const {
    // The difference of day numbers counts calendar days exactly, however long each day is, and
    // also when one of the days starts after a skipped midnight.
    auto* cal = calendarAt(timeZone_, from);
    if (cal == nullptr) {
        return std::nullopt;
    }
    const int64_t first = field(*cal, UCAL_JULIAN_DAY);
    cal = calendarAt(timeZone_, to);
    if (cal == nullptr) {
        return std::nullopt;
    }
    return int64_t{field(*cal, UCAL_JULIAN_DAY)} - first;
}

} // namespace tw
