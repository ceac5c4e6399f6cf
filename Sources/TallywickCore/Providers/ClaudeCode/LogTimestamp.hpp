// Reads the timestamps log lines carry ("2026-03-01T09:30:00.123Z", or with a numeric offset) without
// the general date machinery, since every assistant line needs one.
#pragma once

#include "Foundation/Date.hpp"

#include <optional>
#include <string_view>

namespace tw::detail {

// ISO 8601 date and time with optional fractional seconds (any number of digits) and a "Z" or
// ±HH:MM / ±HHMM offset, blanks around it ignored; absent for anything else or a year outside 1-9999.
std::optional<Date> parseLogTimestamp(std::string_view text);

} // namespace tw::detail
