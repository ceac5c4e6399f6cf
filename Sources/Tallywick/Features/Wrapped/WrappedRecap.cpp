// The recap stand-in's slides.
#include "Features/Wrapped/WrappedRecap.hpp"

namespace tw {

// Fills the recap with one line of text per account state, in the order given: the label, two
// spaces and the status text in percentage style.
WrappedRecap::WrappedRecap(const std::vector<AccountState>& states, DateInterval interval, std::string title,
                           const Calendar& /*calendar*/)
    : title(std::move(title))
    , interval(interval) {
    for (const AccountState& state : states) {
        slides.push_back(state.account.label + "  " +
                         state.statusText(DisplaySettings::StatusItemStyle::percentage, false));
    }
}

} // namespace tw
