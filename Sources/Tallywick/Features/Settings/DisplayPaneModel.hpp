// The display pane's decisions without a display: its groups and footnotes, which menu-bar rows show
// for the stored settings and with which help, the "Check every" choices, and for every switch and
// picker how it reads the published configuration and the one-field change it hands to the model.
#pragma once

#include "Config/AppConfig.hpp"
#include "Config/DisplaySettings.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct DisplayPaneModel {
    using Change = std::function<void(AppConfig&)>;

    struct Group {
        std::string_view title;
        std::optional<std::string_view> footnote;
    };
    static constexpr Group menuBarGroup{
        "Tray", "Merge mode keeps one icon when the tray is crowded, showing whichever account is closest to "
                "running out."};
    // Without a tray the group's settings are kept for when one appears; the note says so first.
    static constexpr std::string_view noTrayNote =
        "This desktop shows no tray now. These settings apply once a tray is present.";
    // The tray group's footnote: the merge note, after the no-tray note where there is no tray.
    static std::string menuBarFootnote(bool hasTray);
    static constexpr Group refreshingGroup{
        "Refreshing", "Each provider sets its own floor, and Tallywick never polls faster than that. An account "
                      "close to empty or close to a reset is checked more often."};
    // Fixed text: it does not follow the stored thresholds.
    static constexpr Group alertsGroup{
        "Alerts", "At 80% and 95% used, and when a pool is on course to expire with more than 25% unused inside "
                  "three days. Each fires once per cycle."};
    static constexpr Group spendGroup{
        "Spend", "How far back the rollup and the cards look. The same control sits in the popover, next to the "
                 "total. A provider that reports one figure for its own range keeps that range and says so on its "
                 "card."};
    static constexpr Group startupGroup{"Startup", std::nullopt};

    static constexpr std::string_view customRangeTitle = "Custom range…";

    // The switches of the pane.
    enum class Toggle {
        mergeIcons,
        mergedShowsCount,
        showLabels,
        colorBySeverity,
        relativeResetTimes,
        notify,
        launchAtLogin,
    };
    // The pickers of the "Menu bar" group.
    enum class Picker { mergedIcon, statusItemStyle };

    // One row of the "Menu bar" group.
    struct MenuBarRow {
        std::string_view title;
        std::optional<std::string> help;
        bool showsDivider = true;
        std::optional<Toggle> toggle;
        std::optional<Picker> picker;
        bool operator==(const MenuBarRow&) const = default;
    };
    // Five rows, or seven while merging is on (the two merge rows second and third).
    static std::vector<MenuBarRow> menuBarRows(const DisplaySettings& display);

    static bool value(const AppConfig& config, Toggle toggle);
    // Assigns `on` to that one field and nothing else.
    static Change change(Toggle toggle, bool on);
    // Switches that write settings beyond the display ones would edit the stored configuration while
    // the sample configuration is shown, so they are off in that mode.
    static bool isEnabled(Toggle toggle, bool showsSampleData);

    // The picker's choice labels in order, the stored choice's position, and the change for a pick.
    static std::vector<std::string> choiceTitles(Picker picker);
    static int selectedIndex(const AppConfig& config, Picker picker);
    static Change choose(Picker picker, int index);

    // "Check every": seconds and labels in order.
    struct Interval {
        double seconds;
        std::string_view label;
    };
    static constexpr Interval intervals[] = {
        {300, "5 minutes"}, {600, "10 minutes"}, {900, "15 minutes"}, {1800, "30 minutes"}};
    // The choice of the stored interval; none when it is not one of the four (nothing is marked and
    // nothing is stored until the user picks).
    static std::optional<size_t> intervalIndex(double stored);
    static Change chooseInterval(size_t index);
};

} // namespace tw
