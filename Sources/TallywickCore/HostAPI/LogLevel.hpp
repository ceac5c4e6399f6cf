// The severity of a log line, ordered by its integer raw value (debug is the lowest).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

enum class LogLevel : int64_t { debug = 0, info = 1, warning = 2, error = 3 };

constexpr int64_t rawValue(LogLevel level) {
    return static_cast<int64_t>(level);
}

// Only 0 to 3 name a level.
constexpr std::optional<LogLevel> logLevelFromRaw(int64_t raw) {
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return static_cast<LogLevel>(raw);
}

// The word a log line shows in brackets; warnings are "warn" to keep the column short.
constexpr std::string_view label(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::warning:
        return "warn";
    case LogLevel::error:
        return "error";
    }
    return "error";
}

} // namespace tw
