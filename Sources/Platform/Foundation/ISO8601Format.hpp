// The whole-second ISO 8601 form the application's own files use ("2026-03-01T09:30:00Z") and
// the strict reader that accepts exactly what those files may hold.
#pragma once

#include "Foundation/Date.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ISO8601Format {
    // "yyyy-MM-dd'T'HH:mm:ss'Z'" in UTC, taking the floor to a whole second.
    static std::string string(Date date);
    // RFC 3339 internet date-time with "Z" or a ±HH:MM offset and no fractional seconds;
    // absent for anything else, including years outside 1-9999.
    static std::optional<Date> parseInternetDateTime(std::string_view text);
};

} // namespace tw
