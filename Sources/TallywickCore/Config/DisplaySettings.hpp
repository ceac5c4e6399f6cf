// How the menu bar and the popover present the accounts, how often they refresh, when data is stale,
// and which spend window every view uses. Also the texts the settings window shows for each choice.
#pragma once

#include "Config/SpendWindow.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

struct DisplaySettings {
    // What each account's menu-bar item shows.
    enum class StatusItemStyle : uint8_t { percentage, remaining, bar, iconOnly };
    // Which icon the merged menu-bar item shows.
    enum class MergedIcon : uint8_t { leader, app, severity, none };
    using SpendWindow = tw::SpendWindow;

    bool mergeIcons = false;
    MergedIcon mergedIcon = MergedIcon::leader;
    bool mergedShowsCount = true;
    StatusItemStyle statusItemStyle = StatusItemStyle::percentage;
    bool showLabels = false;
    bool relativeResetTimes = true;
    // Seconds.
    double refreshInterval = 600;
    double staleAfter = 900;
    bool colorBySeverity = false;
    SpendWindow spendWindow = SpendWindow::month();

    // The settings picker's texts for each choice.
    static constexpr std::string_view title(StatusItemStyle style);
    static constexpr std::string_view title(MergedIcon icon);
    static constexpr std::string_view detail(MergedIcon icon);

    // All ten keys; the two enumerations as their raw texts, the window in its own form.
    void encode(JSONEncoder::KeyedContainer& c) const;
    // Absent or null keys take their defaults. "mergedIcon" and "spendWindow" are read leniently:
    // anything unreadable there falls back to the default instead of failing the document. Every
    // other key fails on a wrong type, and "statusItemStyle" also on a text that names no style.
    static DisplaySettings decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const DisplaySettings&) const = default;
};

namespace detail {

struct StatusItemStyleRow {
    DisplaySettings::StatusItemStyle value;
    std::string_view raw;
    std::string_view title;
};

template <> struct RawCases<DisplaySettings::StatusItemStyle> {
    static constexpr std::string_view typeName = "StatusItemStyle";
    using S = DisplaySettings::StatusItemStyle;
    static constexpr std::array<StatusItemStyleRow, 4> rows{{
        {S::percentage, "percentage", "Percentage used"},
        {S::remaining, "remaining", "Remaining amount"},
        {S::bar, "bar", "Mini bar"},
        {S::iconOnly, "iconOnly", "Icon only"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

struct MergedIconRow {
    DisplaySettings::MergedIcon value;
    std::string_view raw;
    std::string_view title;
    std::string_view detail;
};

template <> struct RawCases<DisplaySettings::MergedIcon> {
    static constexpr std::string_view typeName = "MergedIcon";
    using M = DisplaySettings::MergedIcon;
    static constexpr std::array<MergedIconRow, 4> rows{{
        {M::leader, "leader", "Whichever account leads",
         "Most informative. The glyph changes as the leading account changes."},
        {M::app, "app", "Always Tallywick's own", "Stays put. The account is named in the text beside it."},
        {M::severity, "severity", "A gauge of the worst account", "Fills as the closest account to running out fills."},
        {M::none, "none", "No icon, text only", "The narrowest option, for a crowded tray."},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

constexpr std::string_view DisplaySettings::title(StatusItemStyle style) {
    return ::tw::detail::rawRow(style).title;
}
constexpr std::string_view DisplaySettings::title(MergedIcon icon) {
    return ::tw::detail::rawRow(icon).title;
}
constexpr std::string_view DisplaySettings::detail(MergedIcon icon) {
    return ::tw::detail::rawRow(icon).detail;
}

} // namespace tw
