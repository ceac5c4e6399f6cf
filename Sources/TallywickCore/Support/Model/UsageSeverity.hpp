// The three-step colour scale of how much of a quota is used, shared by the menu bar, the popover
// and the widget.
#pragma once

#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

enum class UsageSeverity : uint8_t { neutral, warning, critical };

namespace detail {

struct UsageSeverityRow {
    UsageSeverity value;
    std::string_view raw;
};

template <> struct RawCases<UsageSeverity> {
    static constexpr std::array<UsageSeverityRow, 3> rows{{
        {UsageSeverity::neutral, "neutral"},
        {UsageSeverity::warning, "warning"},
        {UsageSeverity::critical, "critical"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

// The severity of a used percentage: below 75 neutral, below 95 warning, from 95 on critical. No
// percentage at all is neutral.
constexpr UsageSeverity forPercent(std::optional<double> percent) {
    if (!percent || *percent < 75) {
        return UsageSeverity::neutral;
    }
    if (*percent < 95) {
        return UsageSeverity::warning;
    }
    return UsageSeverity::critical;
}

} // namespace tw
