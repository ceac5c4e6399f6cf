// Where the popover opens while screenshots are taken: TALLYWICK_SNAPSHOT_TAB names an account tab
// ("overview", "activity", "mrr", "projects", exactly) or "domains" for the domain board. Outside a
// snapshot, and for any other value, the popover opens as usual.
#pragma once

#include "Foundation/Environment.hpp"
#include "Support/Popover/AccountTab.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct PopoverStart {
    std::optional<AccountTab> tab;
    bool showsDomains = false;

    bool operator==(const PopoverStart&) const = default;
};

// The one reading of the variable, shared by the tray controller and the popover.
PopoverStart popoverStart(bool isSnapshotting, std::optional<std::string_view> snapshotTab);
PopoverStart popoverStart(bool isSnapshotting, const Environment& environment);

} // namespace tw
