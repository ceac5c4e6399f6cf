// A plain stand-in for the recap of a spend window: one slide per account with its label and status
// text under the period's title. The full recap (its slides and figures) replaces this pair.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <string>
#include <vector>

namespace tw {

struct WrappedRecap {
    std::string title;
    DateInterval interval;
    std::vector<std::string> slides;

    // Never fails: no accounts give a recap with no slides.
    WrappedRecap(const std::vector<AccountState>& states, DateInterval interval, std::string title,
                 const Calendar& calendar);
};

} // namespace tw
