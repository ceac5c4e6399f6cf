// What a refresh pass left behind, read from the account states after it: when the figures shown
// were read, and whether the pass fetched anything and whether every fetch it made failed. The
// popover's footer speaks of these rather than of when the pass ran, since a pass may fetch nothing
// (every account inside its cooldown) or fail throughout.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <optional>
#include <span>

namespace tw {

struct RefreshPass {
    enum class Outcome : uint8_t { fetchedNothing, someSucceeded, everyFetchFailed };

    // The pass that began at `startedAt`: the accounts it attempted are those whose last attempt is
    // at or after it; every fetch failed where each of them now carries an error.
    static Outcome outcome(std::span<const AccountState> states, Date startedAt);
    // When the newest of the figures in `states` was read; absent where none has been.
    static std::optional<Date> newestFigures(std::span<const AccountState> states);
};

} // namespace tw
