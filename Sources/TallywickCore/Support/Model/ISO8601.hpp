// Lenient reading of the dates providers send (RFC 3339 with or without fractional seconds, bare
// days, Unix times in seconds or milliseconds) and the one text form the application writes.
// Failure is always an absent date, never an error.
#pragma once

#include "Foundation/Date.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ISO8601 {
    // Trims white space and line breaks, then tries in order: RFC 3339 with a fraction of any
    // length, RFC 3339 without one, a bare "yyyy-MM-dd" day (its first instant on
    // `Calendar::tallywick()`), and a number of seconds since 1970 (milliseconds above 1e12).
    // Non-finite numbers and dates outside the years 1-9999 give absent.
    static std::optional<Date> parse(std::optional<std::string_view> text);
    // "2025-03-03T14:05:09Z": UTC, whole seconds (the floor).
    static std::string string(Date date);
};

} // namespace tw
