// Reorder offers and moves, the footer line and the removal title of the accounts pane.
#include "Features/Settings/AccountsPaneModel.hpp"

namespace tw {

// An index outside the list gets no offer either, so a caller need not check it first.
std::optional<AccountSettingsCardModel::Reorder>
AccountsPaneModel::reorderControls(std::size_t index, std::size_t count, bool tagFilterActive) {
    if (tagFilterActive || count < 2 || index >= count) {
        return std::nullopt;
    }
    // Of three accounts, index 0 may only move down, index 1 both ways, and index 2 only up.
    return AccountSettingsCardModel::Reorder{index > 0, index + 1 < count};
}

std::optional<AccountsPaneModel::Move> AccountsPaneModel::move(const std::vector<AccountState>& states,
                                                               std::size_t index, bool up) {
    if (index >= states.size()) {
        return std::nullopt;
    }
    if (up) {
        if (index == 0) {
            return std::nullopt;
        }
        // With A, B, C and index 2, this says "C before B", which gives A, C, B.
        return Move{states[index].id(), states[index - 1].id(), UsageCoordinator::Placement::before};
    }
    // Written as index + 1 so that nothing is subtracted from an unsigned size.
    if (index + 1 >= states.size()) {
        return std::nullopt;
    }
    return Move{states[index].id(), states[index + 1].id(), UsageCoordinator::Placement::after};
}

std::optional<AccountsPaneModel::Message>
AccountsPaneModel::footerMessage(bool showsSampleData, const std::optional<std::string>& actionError) {
    // The note comes first: while sample data is on, an action's failure is held back and shows
    // only once it is off.
    if (showsSampleData) {
        return Message{std::string(sampleNote), false};
    }
    if (actionError) {
        return Message{*actionError, true};
    }
    return std::nullopt;
}

std::string AccountsPaneModel::removalTitle(const std::optional<std::string>& label) {
    return "Remove " + label.value_or("this account") + "?";
}

} // namespace tw
