// Whether the figures only revenue ledgers carry, the activity feed and the live pulse, are all finite.
// The snapshot's own check looks at the daily series and the metrics; today's takings by hour and
// yesterday's takings so far are sums of their own, which huge answers can overflow even when the
// day's total does not (large charges and refunds in different hours cancel out in the day).
#pragma once

#include "Support/Model/SpendSummary.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tw::detail {

inline bool finiteFeedAndPulse(const SpendSummary& summary) {
    const auto finite = [](const std::optional<double>& value) { return !value || std::isfinite(*value); };
    if (summary.recent) {
        for (const RecentActivity& entry : *summary.recent) {
            if (!std::isfinite(entry.amount) || !finite(entry.mrrDelta)) {
                return false;
            }
        }
    }
    if (const std::optional<RevenuePulse>& pulse = summary.pulse) {
        if (pulse->hourlyToday && !std::all_of(pulse->hourlyToday->begin(), pulse->hourlyToday->end(),
                                               [](double hour) { return std::isfinite(hour); })) {
            return false;
        }
        return finite(pulse->mrr) && finite(pulse->sameTimeYesterday);
    }
    return true;
}

} // namespace tw::detail
