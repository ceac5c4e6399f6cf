// The timing rules: jitter, interval, due test and next delay.
#include "Providers/RefreshScheduler.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

// Works out how long an account waits between polls, from its settings, its last snapshot and its
// failures. accountInterval() picks the interval, which isDue() and delayShare() take as input,
// and nextRefreshDelay() reduces the shares to one delay. Nothing is stored here and the current
// time is an argument, so equal inputs give equal answers.
double RefreshScheduler::stableJitter(const UUID& id) {
    uint32_t h = 0;
    for (const uint8_t byte : id.bytes()) {
        // Unsigned arithmetic wraps on overflow by definition, so long ids are no problem and the
        // result is the same on every platform.
        h = h * 31u + byte;
    }
    // The remainder runs from 0 to 999: 0 gives 0.85, 500 gives 1.0 and 999 gives 1.1497.
    return 0.85 + 0.3 * static_cast<double>(h % 1000u) / 1000.0;
}

double RefreshScheduler::interval(const ProviderDescriptor& descriptor, const DisplaySettings& display,
                                  const std::optional<UsageSnapshot>& snapshot, int64_t consecutiveFailures, Date now,
                                  const std::function<double()>& jitter) {
    const double base = std::max(descriptor.minimumRefreshInterval, minimumInterval);
    const double factor = jitter();
    double raw = 0;
    if (consecutiveFailures >= 1) {
        // The doubling stops at the fourth failure: 1, 2, 3 and 4 or more give factors of 1, 2, 4
        // and 8. A base of 120 thus reaches 960 before jitter.
        const int64_t steps = std::min<int64_t>(consecutiveFailures, 4) - 1;
        raw = base * std::ldexp(1.0, static_cast<int>(steps)) * factor;
    } else {
        // A preference below the base is replaced by the base, and so is NaN, since its comparison
        // is false.
        const double preferred = display.refreshInterval >= base ? display.refreshInterval : base;
        bool fast = false;
        if (snapshot) {
            // The test for a limit above 0 also guards the division. With 19 used of 20 the share
            // is 95, so the base interval replaces the preferred one.
            if (snapshot->limit && *snapshot->limit > 0 && snapshot->used / *snapshot->limit * 100 >= 90) {
                fast = true;
            } else if (snapshot->resetsAt) {
                const double ahead = snapshot->resetsAt->timeIntervalSince(now);
                // A reset that has already passed does not speed up polling, which would otherwise
                // last until a newer snapshot arrived.
                fast = ahead > 0 && ahead < 3600;
            }
        }
        raw = factor * (fast ? base : preferred);
    }
    // NaN from a broken setting must not escape as an interval: the floor wins.
    if (!(raw >= base)) {
        // Jitter below 1 ends here as well: a base of 120 times 0.9 is 108, which is lifted back
        // to 120.
        raw = base;
    }
    return std::min(raw, maximumInterval);
}

namespace detail {

std::optional<double> accountInterval(const ProviderDescriptor* descriptor, const DisplaySettings& display,
                                      const std::optional<UsageSnapshot>& snapshot, const RefreshTimingState& state,
                                      const UUID& accountID, Date now) {
    if (descriptor == nullptr) {
        return std::nullopt;
    }
    if (state.needsUserAction) {
        return RefreshScheduler::needsActionInterval;
    }
    return RefreshScheduler::interval(*descriptor, display, snapshot, state.consecutiveFailures, now,
                                      [&] { return RefreshScheduler::stableJitter(accountID); });
}

bool isDue(const std::optional<double>& interval, const RefreshTimingState& state, bool force, Date now) {
    if (state.cooldownUntil && *state.cooldownUntil > now) {
        return false;
    }
    if (!state.lastAttemptAt) {
        return true;
    }
    const double since = now.timeIntervalSince(*state.lastAttemptAt);
    if (force) {
        return since >= RefreshScheduler::manualCooldown;
    }
    // Without an interval an account is due only for its first attempt or when forced.
    return interval && since >= *interval;
}

DelayShare delayShare(const std::optional<double>& interval, const RefreshTimingState& state, Date now) {
    constexpr double floor = 30;
    if (state.cooldownUntil && *state.cooldownUntil > now) {
        // A cool-down counts even without an interval. One that ends in 5 s still gives 30.
        return {std::max(state.cooldownUntil->timeIntervalSince(now), floor), false};
    }
    if (!interval) {
        return {};
    }
    if (!state.lastAttemptAt) {
        return {floor, true};
    }
    // An interval of 900 with the last attempt 300 s ago leaves 600; an overdue account would come
    // out negative and gets 30 instead.
    return {std::max(*interval - now.timeIntervalSince(*state.lastAttemptAt), floor), false};
}

double nextRefreshDelay(const std::vector<DelayShare>& shares) {
    // Starting from the maximum also caps the answer: an account waiting 21600 s for its user
    // cannot stretch the delay beyond 1800.
    double delay = RefreshScheduler::maximumInterval;
    for (const DelayShare& share : shares) {
        if (share.neverAttempted) {
            return 30;
        }
        if (share.seconds) {
            delay = std::min(delay, *share.seconds);
        }
    }
    return delay;
}

} // namespace detail

} // namespace tw
