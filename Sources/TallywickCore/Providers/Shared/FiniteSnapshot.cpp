// The finite-figures check of a provider snapshot.
#include "Providers/Shared/FiniteSnapshot.hpp"

#include "Providers/ProviderError.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw::detail {
namespace {

bool finite(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

bool allFinite(const std::optional<std::map<std::string, double>>& metrics) {
    if (metrics) {
        for (const auto& [id, value] : *metrics) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

// The extras of a summary: metrics, feed and pulse.
bool allFinite(const SpendSummary& summary) {
    for (const SpendMetric& metric : summary.metrics.value_or(std::vector<SpendMetric>{})) {
        if (!std::isfinite(metric.value)) {
            return false;
        }
    }
    for (const RecentActivity& entry : summary.recent.value_or(std::vector<RecentActivity>{})) {
        if (!std::isfinite(entry.amount) || !finite(entry.mrrDelta)) {
            return false;
        }
    }
    if (const auto& pulse = summary.pulse) {
        for (const double hour : pulse->hourlyToday.value_or(std::vector<double>{})) {
            if (!std::isfinite(hour)) {
                return false;
            }
        }
        return finite(pulse->mrr) && finite(pulse->sameTimeYesterday);
    }
    return true;
}

bool allFinite(const UsageSnapshot& snapshot) {
    if (!std::isfinite(snapshot.used) || !finite(snapshot.limit) || !finite(snapshot.remaining)) {
        return false;
    }
    for (const NamedWindow& window : snapshot.extraWindows) {
        if (!std::isfinite(window.used) || !finite(window.limit)) {
            return false;
        }
    }
    if (const auto& summary = snapshot.spendSummary) {
        if (!std::isfinite(summary->todayValue) || !std::isfinite(summary->windowValue)) {
            return false;
        }
        for (const DailySpend& day : summary->daily) {
            if (!std::isfinite(day.value) || !allFinite(day.metrics)) {
                return false;
            }
        }
        return allFinite(*summary);
    }
    return true;
}

} // namespace

UsageSnapshot requireFiniteSnapshot(UsageSnapshot snapshot, const std::string& provider) {
    if (!allFinite(snapshot)) {
        throw ProviderError::parseFailed(provider, std::string(tooLargeToRead));
    }
    return snapshot;
}

} // namespace tw::detail
