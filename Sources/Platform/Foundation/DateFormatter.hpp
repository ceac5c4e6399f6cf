// Dates to text and back in one locale and pattern. Fixed-locale patterns ("en_GB" "d MMM yyyy",
// "en_US_POSIX" "yyyy-MM-dd", the HTTP date) keep machine-readable and program-chosen texts
// stable whatever the user's locale; the "user" forms follow the user's locale for texts shown as
// the user expects to read them. Reading is strict: the whole text must match the pattern.
//
// HTTP dates ("EEE',' dd MMM yyyy HH':'mm':'ss zzz") take `TimeZone::named("GMT")`: in the "UTC"
// zone ICU writes the zone as "UTC".
//
// A formatter is a small value; each thread builds and keeps its own ICU formatter per
// locale/pattern/zone, so one value may be shared between threads.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/TimeZone.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class DateFormatter {
public:
    enum class Style { none, short_, medium, long_, full };

    // An explicit locale ("en_GB", "en_US_POSIX") and pattern, on the Gregorian calendar. Without
    // a zone the formatter follows `TimeZone::current()` at each call.
    DateFormatter(std::string localeIdentifier, std::string pattern, std::optional<TimeZone> timeZone = std::nullopt);

    // The user's locale (ICU's default locale) with its own date and time styles.
    static DateFormatter userStyle(Style dateStyle, Style timeStyle, std::optional<TimeZone> timeZone = std::nullopt);
    // The user's locale with the best pattern it has for the given fields ("dMMM" gives "3 Mar"
    // in en_GB and "Mar 3" in en_US).
    static DateFormatter userTemplate(std::string skeleton, std::optional<TimeZone> timeZone = std::nullopt);

    // Empty for a non-finite date.
    std::string string(Date date) const;
    // Absent unless the whole text matches (no leniency, no skipped or extra characters) and the
    // result lies in the years 1-9999.
    std::optional<Date> date(std::string_view text) const;

    // The one-letter stand-alone weekday names of the formatter's locale on the Gregorian calendar,
    // Sunday first ("S", "M", "T", ... in English). Empty when the locale does not give all seven.
    std::vector<std::string> veryShortStandaloneWeekdaySymbols() const;

    bool operator==(const DateFormatter&) const = default;

private:
    enum class Kind { pattern, styles, skeleton }; // in this order: the .cpp relies on it
    DateFormatter() = default;

    Kind kind_ = Kind::pattern;
    std::string localeIdentifier_; // empty: the user's locale
    std::string pattern_;          // pattern or skeleton
    Style dateStyle_ = Style::none;
    Style timeStyle_ = Style::none;
    std::optional<TimeZone> timeZone_;
};

} // namespace tw
