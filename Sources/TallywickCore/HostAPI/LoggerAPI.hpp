// The one way the core writes log lines. Callers may log any text they hold: every implementation
// that keeps, shows or stores lines scrubs the message of credentials first. Logging never fails.
#pragma once

#include "HostAPI/LogLevel.hpp"

#include <string_view>

namespace tw {

class LoggerAPI {
public:
    virtual ~LoggerAPI() = default;

    // `category` is a short lower-case word naming the area ("refresh", "fetch", "keychain",
    // "config", "history", "http", "alerts"). Safe to call from any thread; never throws.
    virtual void log(LogLevel level, std::string_view category, std::string_view message) const = 0;

    void debug(std::string_view category, std::string_view message) const { log(LogLevel::debug, category, message); }
    void info(std::string_view category, std::string_view message) const { log(LogLevel::info, category, message); }
    void warning(std::string_view category, std::string_view message) const {
        log(LogLevel::warning, category, message);
    }
    void error(std::string_view category, std::string_view message) const { log(LogLevel::error, category, message); }
};

} // namespace tw
