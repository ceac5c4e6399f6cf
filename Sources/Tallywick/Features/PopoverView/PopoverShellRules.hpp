// The popover shell's decisions without Qt: which account is open, whether the tag bar shows, what
// the header, the update banner, the empty state and the footer say, and how navigating changes
// the shell's state. The view only binds these.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Diagnostics/AvailableUpdate.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Popover/AccountTab.hpp"
#include "Support/Popover/PopoverStart.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct PopoverShellRules {
    PopoverShellRules() = delete;

    // The shell's view-local navigation.
    struct Navigation {
        std::optional<UUID> selection;
        AccountTab tab = AccountTab::overview;
        bool showsDomains = false;

        bool operator==(const Navigation&) const = default;
    };

    // The state a new popover opens in: on `initialSelection`, with the screenshot start applied.
    static Navigation initial(std::optional<UUID> initialSelection, const PopoverStart& start);
    // Opening an account (or none): the domain board closes and the tab returns to the card.
    static Navigation navigated(std::optional<UUID> to);
    // The domains row: only the board opens; the selection and the tab stay.
    static Navigation showingDomains(Navigation from);

    // The first of `filtered` whose id is the selection; none without a selection or a match.
    static std::optional<AccountState> detailState(const std::vector<AccountState>& filtered,
                                                   const std::optional<UUID>& selection);
    // The bar shows while some account carries a tag, no account is selected (even one that has
    // left the list) and the domain board is closed.
    static bool showsTagBar(bool hasTags, const Navigation& navigation);

    struct Header {
        bool showsBack = false;
        std::string title;
        // The account count, only on the overview and only when it is above 0.
        std::optional<int64_t> badge;
        bool operator==(const Header&) const = default;
    };
    static Header header(const Navigation& navigation, const std::optional<AccountState>& detail, int64_t count);

    // "Tallywick 1.2 is available".
    static std::string bannerText(const AvailableUpdate& update);
    // Only an https address with a host is offered for download; anything else is never opened.
    static bool offersDownload(const AvailableUpdate& update);

    struct EmptyState {
        enum class Action { openSettings, clearFilter };
        std::string title;
        std::string message;
        std::string actionTitle;
        Action action = Action::openSettings;
        // Absent: the empty state draws its ledger mark.
        std::optional<std::string> symbol;
        bool operator==(const EmptyState&) const = default;
    };
    // The empty state for the active tag; none while any account shows.
    static std::optional<EmptyState> emptyState(int64_t count, const std::optional<std::string>& activeTag);

    // When the figures shown were read, "Updated 5m ago", with " · refresh failed" after a pass whose
    // every fetch failed ("Refresh failed" alone before any figure was read); nothing before.
    static std::optional<std::string> footerText(const std::optional<Date>& newestFigures, bool lastPassFailed,
                                                 Date now);
    // The footer's clock ticks every 30 seconds while the popover shows.
    static constexpr int footerTickMilliseconds = 30'000;
};

} // namespace tw
