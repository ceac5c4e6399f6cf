// How often each account is polled: never faster than its provider allows or 120 s, backing off
// after failures, faster when a quota is nearly used or about to reset, and spread per account by a
// fixed jitter so accounts of one provider do not poll in lockstep.
#pragma once

#include "Config/DisplaySettings.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace tw {

struct RefreshScheduler {
    // Seconds.
    static constexpr double minimumInterval = 120;
    static constexpr double maximumInterval = 1800;
    static constexpr double manualCooldown = 60;
    static constexpr double needsActionInterval = 21600;

    // A factor in [0.85, 1.15) fixed for each account id, the same on every launch.
    static double stableJitter(const UUID& id);

    // The polling interval in seconds, in [max(provider minimum, 120), 1800]. `jitter` is called once.
    static double interval(const ProviderDescriptor& descriptor, const DisplaySettings& display,
                           const std::optional<UsageSnapshot>& snapshot, int64_t consecutiveFailures, Date now,
                           const std::function<double()>& jitter);
};

namespace detail {

// What the coordinator keeps of one account for the timing rules.
struct RefreshTimingState {
    int64_t consecutiveFailures = 0;
    bool needsUserAction = false;
    std::optional<Date> lastAttemptAt;
    std::optional<Date> cooldownUntil;
};

// The account's interval: none when its provider has no descriptor, 21600 while it needs the user
// (not capped), else RefreshScheduler::interval with the account's own jitter.
std::optional<double> accountInterval(const ProviderDescriptor* descriptor, const DisplaySettings& display,
                                      const std::optional<UsageSnapshot>& snapshot, const RefreshTimingState& state,
                                      const UUID& accountID, Date now);

// The due test: a running cool-down blocks even a forced refresh; never attempted is due; forced is
// due 60 s after the last attempt; otherwise due once the interval has passed.
bool isDue(const std::optional<double>& interval, const RefreshTimingState& state, bool force, Date now);

// One account's contribution to the next delay, or none when it does not count; `neverAttempted`
// set when it alone decides the answer (30 s).
struct DelayShare {
    std::optional<double> seconds;
    bool neverAttempted = false;
};
DelayShare delayShare(const std::optional<double>& interval, const RefreshTimingState& state, Date now);

// The seconds until the next enabled account is due, from the shares of the enabled accounts in
// configuration order: 1800 without any, 30 at once for one never attempted, else the least share,
// each at least 30.
double nextRefreshDelay(const std::vector<DelayShare>& shares);

} // namespace detail

} // namespace tw
