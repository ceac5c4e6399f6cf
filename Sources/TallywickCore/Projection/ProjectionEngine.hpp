// Burn-rate projection: from an account's latest reading and its stored samples, when its pool will
// run out, or how much will lapse unused at the next reset. A pure function of its inputs.
#pragma once

#include "Foundation/Date.hpp"
#include "History/HistorySample.hpp"
#include "Projection/Projection.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tw {

struct ProjectionEngine {
    // Fewer usable samples than this, or a shorter span between the first and last, is too little
    // history to project from.
    static constexpr int64_t minimumSamples = 2;
    static constexpr double minimumSpan = 3600; // seconds

    // The outlook for `snapshot` given the account's samples in any order, at `now`.
    static Projection project(const UsageSnapshot& snapshot, std::span<const HistorySample> history, Date now);

    // The samples of the snapshot's current reset cycle, earliest first: the run after the last
    // sample of another cycle and after the last drop in usage.
    static std::vector<HistorySample> currentCycleSamples(const UsageSnapshot& snapshot,
                                                          std::span<const HistorySample> history);
};

} // namespace tw
