// The popover content's decisions without Qt: which branch shows (the board of every registrar, the
// overview, one registrar's board, or an account's detail), what the detail offers and shows (its
// revenue board, projects, tabs and the tab on screen), the boards' inputs, which dashboard address
// may be opened, and how acknowledging a domain changes the stored keys. The view only binds these.
#pragma once

#include "Config/AppConfig.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DomainBoard.hpp"
#include "Support/Model/ProjectUsage.hpp"
#include "Support/Popover/AccountTab.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw {

class Calendar;

struct PopoverContentRules {
    PopoverContentRules() = delete;

    enum class Branch { allDomains, overview, registrarDomains, detail };

    // First match wins: the board of every registrar while it is asked for (even with an account
    // open), the overview while no account is open, the open registrar's own board, the detail.
    static Branch branch(bool showsDomains, const std::optional<AccountState>& detail);

    // What the open account's detail is built from, afresh at every publish.
    struct Detail {
        RevenueBoard board;
        // Empty without a reading, or when the reading lists no projects.
        std::vector<ProjectUsage> projects;
        std::vector<AccountTab> tabs;
        // The shell's tab when the account offers it, otherwise the card; the shell's own choice
        // is never rewritten, so the tab comes back when the account offers it again.
        AccountTab shown = AccountTab::overview;

        // A single tab needs no bar.
        bool showsTabBar() const { return tabs.size() >= 2; }
    };
    static Detail detail(const AccountState& state, AccountTab tab, const DateInterval& window,
                         const Calendar& calendar);

    // The board over `states` (only registrars take part) with the stored acknowledgements.
    static DomainBoard board(const std::vector<AccountState>& states, const AppConfig& config);

    // The address the dashboard button opens: only a parsed https address with a host. Absent,
    // unparsable, plain http, file:, javascript: and every other scheme give none.
    static std::optional<URL> dashboardAddress(const std::optional<std::string>& text);

    // Acknowledging stores the domain's key, warning again removes it; a key already there (or
    // already gone) leaves the set as it is, and no other key is touched.
    static void acknowledge(AppConfig& config, const std::string& key, bool acknowledged);
};

} // namespace tw
