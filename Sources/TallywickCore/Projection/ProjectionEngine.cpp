// Projects when an allowance runs out from the history samples of the current cycle.
#include "Projection/ProjectionEngine.hpp"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr double secondsPerDay = 86400;
// A sample's reset time this close to the snapshot's still names the same cycle: providers round
// reset times differently from one answer to the next.
constexpr double sameCycleTolerance = 60;
// Usage falling by more than this between consecutive samples means the pool was reset.
constexpr double usageDropTolerance = 0.0001;

// Not-a-number differences count as nothing left.
double nonNegative(double value) {
    return value > 0 ? value : 0;
}

} // namespace

std::vector<HistorySample> ProjectionEngine::currentCycleSamples(const UsageSnapshot& snapshot,
                                                                 std::span<const HistorySample> history) {
    std::vector<HistorySample> sorted(history.begin(), history.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const HistorySample& a, const HistorySample& b) { return a.at < b.at; });

    std::vector<HistorySample> run;
    for (const auto& sample : sorted) {
        if (snapshot.resetsAt && sample.resetsAt &&
            std::fabs(sample.resetsAt->timeIntervalSince(*snapshot.resetsAt)) > sameCycleTolerance) {
            run.clear();
            continue;
        }
        if (!run.empty() && sample.used < run.back().used - usageDropTolerance) {
            run.clear();
        }
        run.push_back(sample);
    }
    return run;
}

Projection ProjectionEngine::project(const UsageSnapshot& snapshot, std::span<const HistorySample> history, Date now) {
    if (!snapshot.limit && !snapshot.remaining) {
        return Projection::unavailable();
    }
    const auto samples = currentCycleSamples(snapshot, history);
    const auto count = static_cast<int64_t>(samples.size());
    if (count < minimumSamples) {
        return Projection::collecting(count);
    }
    const HistorySample& first = samples.front();
    const HistorySample& last = samples.back();
    const double span = last.at.timeIntervalSince(first.at);
    if (span < minimumSpan) {
        return Projection::collecting(count);
    }

    // A fall in the balance is the truest measure; when the balance rose (a top-up) or is not
    // reported, the growth of `used` is.
    double consumed = last.used - first.used;
    if (first.remaining && last.remaining && *first.remaining - *last.remaining > 0) {
        consumed = *first.remaining - *last.remaining;
    }
    if (!(consumed > 0)) {
        return Projection::idle();
    }
    const double perDay = consumed / span * secondsPerDay;
    if (!(perDay > 0)) {
        return Projection::idle();
    }

    const double current = snapshot.remaining ? *snapshot.remaining : nonNegative(*snapshot.limit - snapshot.used);
    const Date empty = now.addingTimeInterval(current / perDay * secondsPerDay);
    if (!snapshot.resetsAt) {
        return Projection::emptyAt(empty, perDay);
    }
    const Date reset = *snapshot.resetsAt;
    if (empty < reset) {
        return Projection::exhaustsBeforeReset(empty, perDay);
    }
    // A reset already past leaves the whole current amount over.
    const double untilReset = nonNegative(reset.timeIntervalSince(now));
    const double leftover = nonNegative(current - perDay * untilReset / secondsPerDay);
    const double percent = snapshot.limit && *snapshot.limit > 0 ? leftover / *snapshot.limit * 100 : 0;
    return Projection::unusedAtReset(leftover, percent, perDay);
}

} // namespace tw
