// Menu rows.
#include "DesignSystem/SpendWindow/WindowMenuModel.hpp"

namespace tw {

// Builds one row per preset in the order given, titled for `now` and checked by equality with
// `current`, so a window in force that is not a preset leaves every row unchecked.
std::vector<WindowMenuModel::Row> WindowMenuModel::presetRows(const SpendWindow& current,
                                                              const std::vector<SpendWindow>& presets, Date now,
                                                              const Calendar& calendar) {
    std::vector<Row> rows;
    rows.reserve(presets.size());
    for (const SpendWindow& window : presets) {
        rows.push_back({window.title(now, calendar), window == current, window});
    }
    return rows;
}

} // namespace tw
