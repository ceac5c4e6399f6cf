// Small bridges between our values and ICU's, shared by the time and text layers: UTF-8 text,
// dates in ICU's milliseconds, and per-thread ICU zone and calendar objects (ICU objects are not
// safe to share between threads, so each thread keeps its own, keyed by zone identifier).
#pragma once

#include "Foundation/Date.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace tw::detail {

inline icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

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
