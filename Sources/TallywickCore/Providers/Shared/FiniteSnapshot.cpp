// The finite-figures check of a provider snapshot.
#include "Providers/Shared/FiniteSnapshot.hpp"

#include "Providers/ProviderError.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace tw::detail {
namespace {

// Hands a snapshot back only if its figures are finite, and throws a parse error otherwise.
// requireFiniteSnapshot asks the snapshot overload of allFinite, which goes from the headline
// figures through the extra windows to the spend summary and stops at the first bad figure; the
// map overload serves each day's metrics. An absent optional counts as finite, so a missing figure
// is no reason to refuse.
bool finite(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

bool allFinite(const std::map<std::string, double>& values) {
    for (const auto& entry : values) {
        if (!std::isfinite(entry.second)) {
            return false;
        }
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
        // Days are checked one by one because a finite window value does not show that each day
        // and its metrics are finite too.
        for (const DailySpend& day : summary->daily) {
            if (!std::isfinite(day.value)) {
                return false;
            }
            if (day.metrics && !allFinite(*day.metrics)) {
                return false;
            }
        }
        if (summary->metrics) {
            for (const SpendMetric& metric : *summary->metrics) {
                if (!std::isfinite(metric.value)) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

UsageSnapshot requireFiniteSnapshot(UsageSnapshot snapshot, const std::string& provider) {
    // isfinite is false for NaN as well as for infinity, so both end in this error.
    if (!allFinite(snapshot)) {
        throw ProviderError::parseFailed(provider, std::string(tooLargeToRead));
    }
    return snapshot;
}

} // namespace tw::detail
