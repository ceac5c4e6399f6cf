// The screenshot start values of the popover.
#include "Support/Popover/PopoverStart.hpp"

#include <string>

namespace tw {

// Outside a snapshot both fields keep their defaults. "domains" is no tab's raw text, so it sets
// the flag and leaves the tab absent.
PopoverStart popoverStart(bool isSnapshotting, std::optional<std::string_view> snapshotTab) {
    PopoverStart start;
    if (!isSnapshotting || !snapshotTab) {
        return start;
    }
    start.tab = fromRaw<AccountTab>(*snapshotTab);
    start.showsDomains = *snapshotTab == "domains";
    return start;
}

PopoverStart popoverStart(bool isSnapshotting, const Environment& environment) {
    // Kept in a named local because the view passed on points into it.
    const std::optional<std::string> tab = value(environment, "TALLYWICK_SNAPSHOT_TAB");
    return popoverStart(isSnapshotting, tab ? std::optional<std::string_view>(*tab) : std::nullopt);
}

} // namespace tw
