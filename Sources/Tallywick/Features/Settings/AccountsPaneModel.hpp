// The accounts pane's rules, decided without a display: its fixed words, the reorder offer of the
// card at each place, the move a card's "Move up" or "Move down" asks for (by identity, so a list
// that changed meanwhile cannot move the wrong account), the footer's message and the removal
// question's title.
#pragma once

#include "Features/Settings/AccountSettingsCardModel.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Engine/UsageCoordinator.hpp"
#include "Support/Model/AccountState.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct AccountsPaneModel {
    static constexpr std::string_view emptyTitle = "No accounts yet";
    // Where the first account's pool will show: the tray, or Tallywick's window on a desktop without one.
    static constexpr std::string_view emptyMessage(bool hasTray) {
        return hasTray ? "Each client account is one card. Add the first to see its pool in the tray."
                       : "Each client account is one card. Add the first to see its pool in Tallywick's window.";
    }
    static constexpr std::string_view addTitle = "Add account";
    static constexpr std::string_view refreshAllTitle = "Refresh all";
    static constexpr std::string_view reorderNote = "Reordering is off while a tag filter is on, because moving an "
                                                    "account you cannot see the neighbours of is a guess.";
    static constexpr std::string_view sampleNote = "Sample data is on. Turn it off in Advanced to change accounts.";
    static constexpr std::string_view removeMessage =
        "This deletes the account's keyring item and its usage history. Other accounts are untouched.";
    static constexpr std::string_view removeButton = "Remove";
    static constexpr std::string_view cancelButton = "Cancel";

    // A move of one account next to a neighbour.
    struct Move {
        UUID account;
        UUID anchor;
        UsageCoordinator::Placement placement = UsageCoordinator::Placement::before;
        bool operator==(const Move&) const = default;
    };

    // The footer's line: the sample-data note, else the last action's failure, else nothing.
    struct Message {
        std::string text;
        bool isError = false;
        bool operator==(const Message&) const = default;
    };

    // The reorder offer of the card at `index` of `count` accounts; none while a tag filter is on
    // (the list on show is not the whole list) or with fewer than two accounts.
    static std::optional<AccountSettingsCardModel::Reorder> reorderControls(std::size_t index, std::size_t count,
                                                                            bool tagFilterActive);
    // The account at `index` of `states` placed before the one above it (up) or after the one below
    // it (down); none at either end or outside the list.
    static std::optional<Move> move(const std::vector<AccountState>& states, std::size_t index, bool up);

    static std::optional<Message> footerMessage(bool showsSampleData, const std::optional<std::string>& actionError);
    // "Remove <label>?", or "Remove this account?" without one.
    static std::string removalTitle(const std::optional<std::string>& label);
};

} // namespace tw
