// The popover content's choices: branch precedence, the detail's tabs, the boards, the dashboard
// address and the acknowledgement keys.
#include "Features/PopoverView/PopoverContentRules.hpp"

#include "Features/RevenueViews/AccountTabAvailability.hpp"
#include "Foundation/Text.hpp"

#include <algorithm>
#include <span>

namespace tw {

// Decides what the popover content shows and checks or edits the data behind its actions, without
// touching a widget. branch picks the page, and detail then prepares an account's board, projects
// and tabs. The domain flag outranks an open account, and without an account the overview shows.
// The two account branches are returned only when a detail exists, which lets
// PopoverContent::apply dereference it there.
PopoverContentRules::Branch PopoverContentRules::branch(bool showsDomains, const std::optional<AccountState>& detail) {
    if (showsDomains) {
        return Branch::allDomains;
    }
    if (!detail) {
        return Branch::overview;
    }
    if (detail->descriptor.ledgerSide == LedgerSide::domains) {
        return Branch::registrarDomains;
    }
    return Branch::detail;
}

PopoverContentRules::Detail PopoverContentRules::detail(const AccountState& state, AccountTab tab,
                                                        const DateInterval& window, const Calendar& calendar) {
    Detail detail;
    const std::vector<AccountState> one{state};
    detail.board = RevenueBoard(std::span<const AccountState>(one), window, calendar);
    // Projects stay empty when there is no snapshot or it carries none, and the tab list is then
    // built without them.
    if (state.snapshot && state.snapshot->projects) {
        detail.projects = *state.snapshot->projects;
    }
    detail.tabs = available(detail.board, !detail.projects.empty());
    // A tab the account does not offer falls back to the overview; the requested tab is not
    // changed, so it shows again once offered.
    const bool offered = std::find(detail.tabs.begin(), detail.tabs.end(), tab) != detail.tabs.end();
    detail.shown = offered ? tab : AccountTab::overview;
    return detail;
}

DomainBoard PopoverContentRules::board(const std::vector<AccountState>& states, const AppConfig& config) {
    return DomainBoard(std::span<const AccountState>(states), config.alerts.acknowledgedDomains);
}

std::optional<URL> PopoverContentRules::dashboardAddress(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::optional<URL> url = URL::make(*text);
    // The scheme is compared in lower case, so HTTPS passes while http, or no scheme at all, gives
    // no address.
    if (!url || !url->scheme() || Text::asciiLowercased(*url->scheme()) != "https") {
        return std::nullopt;
    }
    const std::optional<std::string> host = url->host();
    if (!host || host->empty()) {
        return std::nullopt;
    }
    return url;
}

void PopoverContentRules::acknowledge(AppConfig& config, const std::string& key, bool acknowledged) {
    // The key is added or removed in the caller's config in place; repeating either call leaves
    // the set unchanged.
    if (acknowledged) {
        config.alerts.acknowledgedDomains.insert(key);
    } else {
        config.alerts.acknowledgedDomains.erase(key);
    }
}

} // namespace tw
