// Small bridges between our values and ICU's, shared by the time and text layers: UTF-8 text (from
// ICUText.hpp), dates in ICU's milliseconds, and per-thread ICU zone and calendar objects (ICU
// objects are not safe to share between threads, so each thread keeps its own, keyed by zone
// identifier).
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/ICUText.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <string>
#include <string_view>

namespace tw::detail {

// ICU counts milliseconds since 1970.
inline double udate(Date date) {
    return date.timeIntervalSince1970() * 1000.0;
}
inline Date fromUDate(double millis) {
    return Date::fromTimeIntervalSince1970(millis / 1000.0);
}

// This thread's zone object for the identifier (unknown identifiers behave as GMT).
const icu::TimeZone& icuZone(const std::string& identifier);

// This thread's Gregorian calendar for the zone: Sunday first, one day makes the first week,
// lenient field arithmetic, a repeated wall time read as its first occurrence. Callers set its
// time before each use.
icu::GregorianCalendar& icuCalendar(const std::string& zoneIdentifier);

} // namespace tw::detail
