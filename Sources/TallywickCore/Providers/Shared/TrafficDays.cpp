// Per-day traffic sums, their series, summary and snapshot.
#include "Providers/Shared/TrafficDays.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"

#include <cmath>
#include <utility>

namespace tw::detail {
namespace {

// Adds up web traffic per day and carries it to a snapshot: the add methods accumulate, series
// lays the sums out over chosen days, trafficSummary totals them, and trafficSnapshot refuses
// metrics that are not finite before it wraps the summary. Visitors and other figures sit in two
// separate maps under the same day key, so a day may be present in one and missing from the other.
bool metricsFinite(const SpendSummary& summary) {
    for (const DailySpend& day : summary.daily) {
        if (!day.metrics) {
            continue;
        }
        for (const auto& [id, value] : *day.metrics) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    if (summary.metrics) {
        for (const SpendMetric& metric : *summary.metrics) {
            if (!std::isfinite(metric.value)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

void TrafficDays::addVisitors(Date day, double value) {
    // A missing day starts at 0, so several rows for one day add up: 3 and then 4 give 7.
    visitors_[day] += value;
}

void TrafficDays::addFigure(Date day, const std::string& id, double value) {
    figures_[day][id] += value;
}

double TrafficDays::visitors(Date day) const {
    // Looked up with find because operator[] would insert the day, which a const method cannot do.
    const auto found = visitors_.find(day);
    return found == visitors_.end() ? 0 : found->second;
}

std::vector<DailySpend> TrafficDays::series(const std::vector<Date>& days,
                                            std::span<const std::string> figureIDs) const {
    std::vector<DailySpend> entries;
    entries.reserve(days.size());
    for (const Date day : days) {
        std::map<std::string, double> metrics;
        if (const auto found = figures_.find(day); found != figures_.end()) {
            // Copied, because the merge below adds ids that must not end up in the stored sums.
            metrics = found->second;
        }
        // What the day read stays; only missing ids are seeded.
        metrics.merge(SpendMetric::zeros(figureIDs));
        entries.push_back(DailySpend{day, visitors(day), 0, std::move(metrics)});
    }
    return entries;
}

SpendSummary trafficSummary(std::vector<DailySpend> daily, double todayValue, int64_t windowDays,
                            const std::vector<SpendMetric>& metricTemplate, std::string source) {
    double windowValue = 0;
    for (const DailySpend& day : daily) {
        windowValue += day.value;
    }
    // Must run before the return statement, which moves the series away.
    std::vector<SpendMetric> metrics =
        SpendMetric::narrow(metricTemplate, daily, daily).value_or(std::vector<SpendMetric>{});
    return SpendSummary(UsageUnit::visitors, todayValue, 0, windowValue, 0, windowDays, std::nullopt, "",
                        std::move(daily), std::move(source), false, false, false, std::nullopt, "USD",
                        std::move(metrics));
}

UsageSnapshot trafficSnapshot(const FetchContext& context, ProviderID provider, std::string sourceLabel,
                              SpendSummary summary, const std::string& providerName) {
    // Sums of finite values can still overflow: 1e308 added to 1e308 is infinite. The check reads
    // the whole summary as passed in, before windowSummary is applied to it.
    if (!metricsFinite(summary)) {
        throw ProviderError::parseFailed(providerName, std::string(tooLargeToRead));
    }
    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = provider;
    snapshot.used = summary.todayValue;
    snapshot.unit = UsageUnit::visitors;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = std::move(sourceLabel);
    snapshot.spendSummary = context.windowSummary(summary);
    return requireFiniteSnapshot(std::move(snapshot), providerName);
}

} // namespace tw::detail
