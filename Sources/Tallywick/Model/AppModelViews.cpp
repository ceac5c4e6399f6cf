// The derived views of the application model (see the header).
#include "Model/AppModelViews.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

std::vector<AccountState> AppModelViews::menuBar(const std::vector<AccountState>& states) {
    std::vector<AccountState> enabled;
    // Copying in input order matters to mostUrgent, which settles ties and its fallback by
    // position.
    std::copy_if(states.begin(), states.end(), std::back_inserter(enabled),
                 [](const AccountState& state) { return state.account.enabled; });
    return enabled;
}

std::vector<AccountState> AppModelViews::filtered(const std::vector<AccountState>& states,
                                                  const std::optional<std::string>& activeTag) {
    if (!activeTag) {
        return states;
    }
    std::vector<AccountState> tagged;
    // The early return above guarantees that activeTag holds a value when the predicate
    // dereferences it.
    std::copy_if(states.begin(), states.end(), std::back_inserter(tagged),
                 [&](const AccountState& state) { return state.account.hasTag(*activeTag); });
    return tagged;
}

bool AppModelViews::isStale(const AccountState& state, Date now, double staleAfter) {
    return state.isStale(now, staleAfter);
}

std::optional<AccountState> AppModelViews::mostUrgent(const std::vector<AccountState>& menuBarStates) {
    std::optional<AccountState> choice;
    double choicePercent = 0;
    for (const AccountState& state : menuBarStates) {
        // Written as a negated comparison so that a NaN limit is skipped too, which a test for <=
        // 0 would let through; the division below then never sees a zero divisor.
        if (!state.snapshot || !state.snapshot->limit || !(*state.snapshot->limit > 0)) {
            continue;
        }
        double percent = state.snapshot->used / *state.snapshot->limit * 100;
        // NaN must be caught first, because std::clamp would pass it through and no later share
        // could compare greater. Usage of 150 against a limit of 100 becomes 100, so it ties with
        // an account exactly at its limit.
        percent = std::isnan(percent) ? 0 : std::clamp(percent, 0.0, 100.0);
        // A later account takes the place only with a strictly higher share.
        if (!choice || percent > choicePercent) {
            choice = state;
            choicePercent = percent;
        }
    }
    if (!choice && !menuBarStates.empty()) {
        return menuBarStates.front();
    }
    return choice;
}

} // namespace tw
