// Time zones by ICU identifier, and the one place that decides which zone "the user's zone" is.
// The host zone is detected through ICU and cached; ICU's own process default is never changed,
// so nothing else in the process can move it under us.
#pragma once

#include "Foundation/Date.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tw {

class TimeZone {
public:
    // A zone ICU knows ("Europe/London", "UTC", "GMT+05:30"); absent for unknown identifiers.
    static std::optional<TimeZone> named(std::string_view identifier);

    // The zone the process runs in. Detected from the host on first use and again when the TZ
    // variable or /etc/localtime (its target or modification time) has changed; that check runs
    // at most once a minute. A `ScopedOverride` takes precedence.
    static TimeZone current();
    static TimeZone utc();

    // Forgets the detected host zone, so the next `current()` detects it again at once. The
    // application calls this when the system announces a time-zone change.
    static void resetSystemTimeZone();

    const std::string& identifier() const { return identifier_; }
    // The identifier when it names a zone of the time-zone database ("Europe/London", "UTC"),
    // the form web services take; absent for a custom offset such as "GMT+05:30".
    std::optional<std::string> databaseName() const;
    // Offset from GMT at that instant, daylight saving included; the standard offset for a
    // non-finite date.
    int secondsFromGMT(Date date) const;

    bool operator==(const TimeZone&) const = default;

    // Makes `current()` answer the given zone, process-wide, for the lifetime of the object;
    // nesting restores the outer zone. For tests, which never rely on the machine's zone.
    class ScopedOverride {
    public:
        // Throws std::invalid_argument for an identifier ICU does not know.
        explicit ScopedOverride(std::string_view identifier);
        explicit ScopedOverride(const TimeZone& zone);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::optional<std::string> previous_;
    };

private:
    explicit TimeZone(std::string identifier)
        : identifier_(std::move(identifier)) {}
    std::string identifier_;
};

} // namespace tw
