// Points in time and intervals between them, counted as the platform counts them: seconds since
// 2001-01-01T00:00:00Z held in a double, so both JSON number forms round-trip bit for bit.
#pragma once

#include <compare>

namespace tw {

struct Date {
    double timeIntervalSinceReferenceDate = 0;

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double intervalBetween1970AndReferenceDate = 978307200.0;

    // The current time, from `Clock` (which tests can pin).
    static Date now();

    static constexpr Date fromTimeIntervalSince1970(double seconds) {
        return Date{seconds - intervalBetween1970AndReferenceDate};
    }
    static constexpr Date fromTimeIntervalSinceReferenceDate(double seconds) { return Date{seconds}; }

    constexpr double timeIntervalSince1970() const {
        return timeIntervalSinceReferenceDate + intervalBetween1970AndReferenceDate;
    }
    constexpr double timeIntervalSince(Date other) const {
        return timeIntervalSinceReferenceDate - other.timeIntervalSinceReferenceDate;
    }
    constexpr Date addingTimeInterval(double seconds) const { return Date{timeIntervalSinceReferenceDate + seconds}; }

    // The first and last instants the calendar layer accepts (years 1 and 9999 are checked there).
    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    static constexpr Date distantFuture() { return Date{63113904000.0}; }

    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;
};

// A span of time from `start` lasting `duration` seconds; both ends belong to it.
struct DateInterval {
    Date start;
    double duration = 0;

    constexpr DateInterval() = default;
    constexpr DateInterval(Date start, double duration)
        : start(start)
        , duration(duration) {}
    constexpr DateInterval(Date start, Date end)
        : start(start)
        , duration(end.timeIntervalSince(start)) {}

    constexpr Date end() const { return start.addingTimeInterval(duration); }
    constexpr bool contains(Date date) const { return start <= date && date <= end(); }

    constexpr bool operator==(const DateInterval&) const = default;
};

} // namespace tw
