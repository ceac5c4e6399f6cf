// The application model's derived views as plain functions of the published values, so that their
// rules can be checked without a model: the menu-bar accounts, the tag filter, staleness and the
// account the merged status item speaks for.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw {

struct AppModelViews {
    AppModelViews() = delete;

    // The enabled accounts, in configuration order.
    static std::vector<AccountState> menuBar(const std::vector<AccountState>& states);
    // Unchanged without a tag; with one (the empty text too), the accounts carrying it ignoring case.
    static std::vector<AccountState> filtered(const std::vector<AccountState>& states,
                                              const std::optional<std::string>& activeTag);
    // A reading strictly older than `staleAfter` seconds; one from the future counts as new.
    static bool isStale(const AccountState& state, Date now, double staleAfter);
    // Of the menu-bar accounts with a positive limit, the one with the highest used share (0 to 100,
    // the earliest of equals); without such an account the first menu-bar account; none without any.
    static std::optional<AccountState> mostUrgent(const std::vector<AccountState>& menuBarStates);
};

} // namespace tw
