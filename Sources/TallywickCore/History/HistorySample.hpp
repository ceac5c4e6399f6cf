// One stored usage sample of an account: when it was taken, how much was used, and the pool it was
// measured against. The history store writes one per kept refresh; the burn-rate projection reads them.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <optional>

namespace tw {

struct UsageSnapshot;

struct HistorySample {
    // When the sample was taken: the snapshot's fetch time.
    Date at;
    // Amount used, in the account's unit.
    double used = 0;
    // Size of the pool.
    std::optional<double> limit;
    // Amount left.
    std::optional<double> remaining;
    // When the pool resets.
    std::optional<Date> resetsAt;

    HistorySample() = default;
    HistorySample(Date at, double used, std::optional<double> limit = std::nullopt,
                  std::optional<double> remaining = std::nullopt, std::optional<Date> resetsAt = std::nullopt)
        : at(at)
        , used(used)
        , limit(limit)
        , remaining(remaining)
        , resetsAt(resetsAt) {}

    // The snapshot's fetch time, used, limit and reset time. `remaining` is the snapshot's own when it
    // reports one; otherwise, with a limit, what is left of it (never below 0, and 0 when the difference
    // is not a number); otherwise absent.
    explicit HistorySample(const UsageSnapshot& snapshot);

    // The remaining amount a sample derives from a reading without one of its own.
    static std::optional<double> derivedRemaining(double used, std::optional<double> limit,
                                                  std::optional<double> remaining);

    // Keys "at", "used", "limit", "remaining", "resetsAt"; absent optionals are left out.
    void encode(JSONEncoder::KeyedContainer& c) const;
    // "at" and "used" are required; a wrong type anywhere fails the whole sample.
    static HistorySample decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const HistorySample&) const = default;
};

} // namespace tw
