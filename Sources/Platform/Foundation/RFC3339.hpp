// The one reader of RFC 3339 internet date-times ("2025-03-03T14:05:09Z",
// "2025-03-03T16:05:09.5+02:00"). Our own parser rather than ICU: exact about what it accepts and
// fast enough for every history line and provider field.
#pragma once

#include "Foundation/Date.hpp"

#include <optional>
#include <string_view>

namespace tw::detail {

enum class RFC3339Fraction {
    rejected, // whole seconds only: the form the application's own files hold
    allowed,  // "." and one or more digits after the seconds, kept at full precision
};

// Full date, upper-case "T", hh:mm:ss, the fraction as the policy says, then upper-case "Z" or
// ±HH:MM. Absent for anything else: other separators, lower-case letters, out-of-range fields
// (including second 60 and days past the end of the month), years outside 1-9999, trailing text.
std::optional<Date> parseRFC3339(std::string_view text, RFC3339Fraction fraction);

// Days from 1970-01-01 to the proleptic Gregorian date, and back.
constexpr int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

constexpr CivilDate civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

} // namespace tw::detail
