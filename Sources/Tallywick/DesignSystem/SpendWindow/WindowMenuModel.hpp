// The rows of the spend-window menu without Qt: one per preset, titled as the window names itself
// and checked when it equals the window in force, then the row that opens the custom range.
#pragma once

#include "Config/SpendWindow.hpp"
#include "Foundation/Date.hpp"

#include <string>
#include <vector>

namespace tw {

class Calendar;

struct WindowMenuModel {
    struct Row {
        std::string title;
        bool isOn = false;
        SpendWindow window;
    };

    static std::vector<Row> presetRows(const SpendWindow& current, const std::vector<SpendWindow>& presets, Date now,
                                       const Calendar& calendar);

    // The last row; it never carries a checkmark, not even for a custom range in force.
    static constexpr const char* customRangeTitle = "Custom range\u2026";
};

} // namespace tw
