// What one account's card in the settings window says, decided without a display: the status word
// and its colour, the subtitle, the usage figure, the switch's tooltip and the actions menu's items.
#pragma once

#include "Features/Settings/StatusChipTint.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct AccountSettingsCardModel {
    using Tint = StatusChipTint;

    // One entry of the actions menu; a separator has no title.
    struct MenuItem {
        enum class Action { none, refresh, edit, moveUp, moveDown, remove };
        std::string title;
        Action action = Action::none;
        bool enabled = true;
        bool destructive = false;

        bool isSeparator() const { return action == Action::none; }
        bool operator==(const MenuItem&) const = default;
    };

    // Whether the card offers moves, and which way.
    struct Reorder {
        bool canMoveUp = false;
        bool canMoveDown = false;
        bool operator==(const Reorder&) const = default;
    };

    static constexpr std::string_view fixTitle = "Fix";
    static constexpr std::string_view switchName = "Enabled";
    static constexpr std::string_view menuTooltip = "Refresh, edit, reorder or remove";
    static constexpr std::string_view shownTooltip = "Showing in the tray";
    static constexpr std::string_view hiddenTooltip = "Hidden from the tray";
    // On a desktop without a tray the accounts show in Tallywick's window instead.
    static constexpr std::string_view shownInWindowTooltip = "Showing in Tallywick's window";
    static constexpr std::string_view hiddenFromWindowTooltip = "Hidden from Tallywick's window";

    static std::string statusText(const AccountState& state, bool stale);
    static Tint statusTint(const AccountState& state);
    // The provider's name when the label does not already say it (ignoring case), when the figures
    // were last read, and the client group, joined with " · ".
    static std::string subtitle(const AccountState& state, Date now);
    static std::string usageText(const AccountState& state, Date now = Date::now());
    // The line under the card after a failed fetch. For a provider this build cannot read it says so
    // in place of the fetch's error, unless the error is one the user must mend.
    struct ErrorLine {
        std::string text;
        // The listed-only sentence rather than an error.
        bool isCoverage = false;
        bool operator==(const ErrorLine&) const = default;
    };
    static std::optional<ErrorLine> errorLine(const AccountState& state, bool readsService);
    // Whether this build reads the provider; a provider it does not know counts as read, so its
    // own error shows.
    static bool readsService(ProviderID provider);
    static std::string_view switchTooltip(bool enabled, bool hasTray);
    static std::vector<MenuItem> menuItems(const std::optional<Reorder>& reorder);

    // The share of the limit used, 0 to 100 (not a number counts as 0); absent without a limit above 0.
    static std::optional<double> usedPercent(const AccountState& state);
};

} // namespace tw
