// Live revenue figures of a revenue account: recurring revenue, active subscriptions, and today's
// takings hour by hour against the same time yesterday.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tw {

class Calendar;

struct RevenuePulse {
    std::optional<double> mrr;
    std::optional<int64_t> activeSubscriptions;
    // Today's takings by hour of the day: 24 entries, index 0 for the hour after midnight.
    std::optional<std::vector<double>> hourlyToday;
    // Yesterday's takings from its start up to the current time of day.
    std::optional<double> sameTimeYesterday;

    bool operator==(const RevenuePulse&) const = default;

    // Every key written only when present and read as absent when missing.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static RevenuePulse decode(const JSONDecoder::KeyedContainer& c);

    struct Intraday {
        std::vector<double> hourly; // always 24 entries
        double sameTimeYesterday = 0;

        bool operator==(const Intraday&) const = default;
    };

    // Bins payment events (time, amount) into today's hours up to `now`, and sums yesterday's events
    // up to the same time of day. Events after `now` or older than yesterday's start are ignored.
    static Intraday intraday(std::span<const std::pair<Date, double>> events, Date now, const Calendar& calendar);

    // Today's takings against the same time yesterday, as a fraction (0.5 for 50 percent more);
    // absent when there is nothing yesterday to compare with.
    std::optional<double> change(double today) const;
};

} // namespace tw
