// The footer's facts about a refresh pass, taken from the states it left.
#include "Support/Popover/RefreshPass.hpp"

namespace tw {

// Reads the states without changing them. The first attempted account without an error settles the
// outcome, so a failure is reported only after every state has been looked at. The newest figures
// take no account of the pass's start, so a snapshot kept from an earlier pass counts as well.
RefreshPass::Outcome RefreshPass::outcome(std::span<const AccountState> states, Date startedAt) {
    bool attempted = false;
    for (const AccountState& state : states) {
        if (!state.lastAttemptAt || *state.lastAttemptAt < startedAt) {
            continue;
        }
        attempted = true;
        if (!state.errorMessage) {
            return Outcome::someSucceeded;
        }
    }
    return attempted ? Outcome::everyFetchFailed : Outcome::fetchedNothing;
}

std::optional<Date> RefreshPass::newestFigures(std::span<const AccountState> states) {
    std::optional<Date> newest;
    for (const AccountState& state : states) {
        if (state.snapshot && (!newest || *newest < state.snapshot->fetchedAt)) {
            newest = state.snapshot->fetchedAt;
        }
    }
    return newest;
}

} // namespace tw
