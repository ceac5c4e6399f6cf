// The display pane's rows, bindings and one-field changes.
#include "Features/Settings/DisplayPaneModel.hpp"

#include "Foundation/RawEnum.hpp"

#include <iterator>

namespace tw {

namespace {

// Turns what the pane's controls show and store into reads of the configuration and edits to it,
// with no widget involved. Reads take a const configuration and give a bool or a row position.
// Edits come back as small closures that assign one field once the caller applies them to a
// configuration. Picker labels, the selected position and a pick all walk the same row table, so
// an index means the same case in all three. An index outside its table gives an empty Change,
// which must be tested before the call because calling an empty std::function throws.
template <class E> std::vector<std::string> titlesOf() {
    std::vector<std::string> out;
    for (const auto& row : detail::RawCases<E>::rows) {
        out.emplace_back(row.title);
    }
    return out;
}

// A value missing from the table gives -1, which is also the index QComboBox uses for no
// selection.
template <class E> int indexOf(E value) {
    const auto& rows = detail::RawCases<E>::rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The inverse of indexOf. With three rows, 0 to 2 give a case while -1 and 3 give none, so a combo
// box with nothing selected never reaches the array access.
template <class E> std::optional<E> caseAt(int index) {
    const auto& rows = detail::RawCases<E>::rows;
    if (index < 0 || static_cast<size_t>(index) >= rows.size()) {
        return std::nullopt;
    }
    return rows[static_cast<size_t>(index)].value;
}

} // namespace

// The footnote is dereferenced without a test, so menuBarGroup must keep one; a group declared
// with nullopt, as startupGroup is, would break this.
std::string DisplayPaneModel::menuBarFootnote(bool hasTray) {
    const std::string merge(*menuBarGroup.footnote);
    return hasTray ? merge : std::string(noTrayNote) + " " + merge;
}

// Each row sets exactly one of toggle and picker, which tells the caller which control to build.
// Titles are string views, so they must stay literals or other text that outlives the rows.
std::vector<DisplayPaneModel::MenuBarRow> DisplayPaneModel::menuBarRows(const DisplaySettings& display) {
    std::vector<MenuBarRow> rows;
    rows.push_back({"Merge into one icon", std::nullopt, true, Toggle::mergeIcons, std::nullopt});
    if (display.mergeIcons) {
        // This help describes the stored icon, so the rows have to be built again after a
        // different icon is picked.
        rows.push_back({"Merged icon", std::string(DisplaySettings::detail(display.mergedIcon)), true, std::nullopt,
                        Picker::mergedIcon});
        rows.push_back({"Count the folded accounts", "The \"+3\" saying how many others are behind the one item.", true,
                        Toggle::mergedShowsCount, std::nullopt});
    }
    rows.push_back({"Show", std::nullopt, true, std::nullopt, Picker::statusItemStyle});
    rows.push_back({"Include the account label", std::nullopt, true, Toggle::showLabels, std::nullopt});
    rows.push_back({"Colour by severity",
                    "Tints the tray icon amber and red as a pool fills. Off by default because a tinted icon "
                    "stops adapting to the tray background and can wash out over a light wallpaper or on a "
                    "second display.",
                    true, Toggle::colorBySeverity, std::nullopt});
    // The last row turns its divider off; a row added below it would need the divider back on
    // here.
    rows.push_back({"Relative reset times", "\"resets in 3d 4h\" rather than a date.", false,
                    Toggle::relativeResetTimes, std::nullopt});
    return rows;
}

bool DisplayPaneModel::value(const AppConfig& config, Toggle toggle) {
    switch (toggle) {
    case Toggle::mergeIcons:
        return config.display.mergeIcons;
    case Toggle::mergedShowsCount:
        return config.display.mergedShowsCount;
    case Toggle::showLabels:
        return config.display.showLabels;
    case Toggle::colorBySeverity:
        return config.display.colorBySeverity;
    case Toggle::relativeResetTimes:
        return config.display.relativeResetTimes;
    case Toggle::notify:
        return config.alerts.enabled;
    case Toggle::launchAtLogin:
        return config.launchAtLogin;
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new toggle lacks a case.
    return false;
}

// The closure captures just the bool by value, so it can be kept and applied later to any
// configuration. The fallback is a callable that does nothing, unlike the empty Change that choose
// returns.
DisplayPaneModel::Change DisplayPaneModel::change(Toggle toggle, bool on) {
    switch (toggle) {
    case Toggle::mergeIcons:
        return [on](AppConfig& c) { c.display.mergeIcons = on; };
    case Toggle::mergedShowsCount:
        return [on](AppConfig& c) { c.display.mergedShowsCount = on; };
    case Toggle::showLabels:
        return [on](AppConfig& c) { c.display.showLabels = on; };
    case Toggle::colorBySeverity:
        return [on](AppConfig& c) { c.display.colorBySeverity = on; };
    case Toggle::relativeResetTimes:
        return [on](AppConfig& c) { c.display.relativeResetTimes = on; };
    case Toggle::notify:
        return [on](AppConfig& c) { c.alerts.enabled = on; };
    case Toggle::launchAtLogin:
        return [on](AppConfig& c) { c.launchAtLogin = on; };
    }
    return [](AppConfig&) {};
}

// With sample data shown, notify gives false and showLabels gives true; without it every toggle
// gives true. A new toggle counts as a display setting until it is named here.
bool DisplayPaneModel::isEnabled(Toggle toggle, bool showsSampleData) {
    const bool beyondDisplay = toggle == Toggle::notify || toggle == Toggle::launchAtLogin;
    return !(showsSampleData && beyondDisplay);
}

// Whatever is not mergedIcon is treated as the status item style, here and in selectedIndex and
// choose, so a third picker needs a branch in all three.
std::vector<std::string> DisplayPaneModel::choiceTitles(Picker picker) {
    return picker == Picker::mergedIcon ? titlesOf<DisplaySettings::MergedIcon>()
                                        : titlesOf<DisplaySettings::StatusItemStyle>();
}

int DisplayPaneModel::selectedIndex(const AppConfig& config, Picker picker) {
    return picker == Picker::mergedIcon ? indexOf(config.display.mergedIcon) : indexOf(config.display.statusItemStyle);
}

DisplayPaneModel::Change DisplayPaneModel::choose(Picker picker, int index) {
    if (picker == Picker::mergedIcon) {
        const std::optional<DisplaySettings::MergedIcon> icon = caseAt<DisplaySettings::MergedIcon>(index);
        if (!icon) {
            return {};
        }
        return [icon = *icon](AppConfig& c) { c.display.mergedIcon = icon; };
    }
    const std::optional<DisplaySettings::StatusItemStyle> style = caseAt<DisplaySettings::StatusItemStyle>(index);
    if (!style) {
        return {};
    }
    return [style = *style](AppConfig& c) { c.display.statusItemStyle = style; };
}

// Exact comparison of doubles works because the choices are whole numbers, which a double holds
// exactly: 600 gives position 1, 601 gives none.
std::optional<size_t> DisplayPaneModel::intervalIndex(double stored) {
    for (size_t i = 0; i < std::size(intervals); ++i) {
        if (intervals[i].seconds == stored) {
            return i;
        }
    }
    return std::nullopt;
}

// The index is unsigned, so a -1 converted on the way in becomes a huge number and is turned away
// by this one bound.
DisplayPaneModel::Change DisplayPaneModel::chooseInterval(size_t index) {
    if (index >= std::size(intervals)) {
        return {};
    }
    return [seconds = intervals[index].seconds](AppConfig& c) { c.display.refreshInterval = seconds; };
}

} // namespace tw
