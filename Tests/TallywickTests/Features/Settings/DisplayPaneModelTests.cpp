// The display pane without a display: the menu-bar rows for merging off and on, the pickers' choices
// and stored positions, the refresh intervals, and that every change writes its one field only.
#include "Features/Settings/DisplayPaneModel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Model = DisplayPaneModel;

// Keeps row order and count, so comparing the result with a literal list checks which rows exist
// and in what order. Copying each title into a std::string gives both sides of that comparison the
// same type.
std::vector<std::string> titles(const std::vector<Model::MenuBarRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.emplace_back(row.title);
    }
    return out;
}

// Without a tray the pane still offers the tray's settings, and says first that they wait for one.
TEST(DisplayPaneModel, withoutATrayTheTrayNoteSaysItsSettingsApplyOnceOneIsPresent) {
    // The merge sentence is shared by both checks: with a tray it is the whole footnote, without
    // one it must follow the tray note unchanged.
    const std::string merge = "Merge mode keeps one icon when the tray is crowded, showing whichever account is "
                              "closest to running out.";
    EXPECT_EQ(Model::menuBarFootnote(true), merge);
    EXPECT_EQ(Model::menuBarFootnote(false),
              "This desktop shows no tray now. These settings apply once a tray is present. " + merge);
}

TEST(DisplayPaneModel, mergeRowsShowOnlyWhileMergingAndFollowTheStoredIcon) {
    DisplaySettings display;
    // Default settings have merging off, so this list must lack the two rows that depend on it.
    const auto off = Model::menuBarRows(display);
    EXPECT_EQ(titles(off), (std::vector<std::string>{"Merge into one icon", "Show", "Include the account label",
                                                     "Colour by severity", "Relative reset times"}));
    display.mergeIcons = true;
    display.mergedIcon = DisplaySettings::MergedIcon::severity;
    const auto on = Model::menuBarRows(display);
    // An assertion that stops the test, because the lines below index up to on[6] and would read
    // past the end of a shorter list.
    ASSERT_EQ(on.size(), 7u);
    EXPECT_EQ(on[1].title, "Merged icon");
    // This help text belongs to the severity icon stored above; the row's help depends on the
    // stored choice as well as on the row.
    EXPECT_EQ(on[1].help, "Fills as the closest account to running out fills.");
    EXPECT_EQ(on[1].picker, Model::Picker::mergedIcon);
    EXPECT_EQ(on[2].title, "Count the folded accounts");
    EXPECT_EQ(on[2].help, "The \"+3\" saying how many others are behind the one item.");
    EXPECT_EQ(on[6].help, "\"resets in 3d 4h\" rather than a date.");
    for (size_t i = 0; i < on.size(); ++i) {
        // A divider separates a row from the next one, so the last row has none: with seven rows,
        // 0 to 5 give true and row 6 gives false.
        EXPECT_EQ(on[i].showsDivider, i + 1 < on.size()) << on[i].title;
    }
    // A row without help holds no value at all, which differs from holding an empty string.
    EXPECT_FALSE(on[0].help.has_value());
}

// Each change, applied to a default configuration, must give exactly the default with that one
// field changed: two quick changes of different rows then never undo each other.
TEST(DisplayPaneModel, everyToggleReadsAndWritesItsOwnFieldOnly) {
    struct Case {
        Model::Toggle toggle;
        // Despite its name this checks nothing: it writes the value straight into the field the
        // toggle should own, building the expected configuration. It is a plain function pointer,
        // so the lambdas in the table cannot capture.
        void (*expect)(AppConfig&, bool);
    };
    const Case cases[] = {
        {Model::Toggle::mergeIcons, [](AppConfig& c, bool v) { c.display.mergeIcons = v; }},
        {Model::Toggle::mergedShowsCount, [](AppConfig& c, bool v) { c.display.mergedShowsCount = v; }},
        {Model::Toggle::showLabels, [](AppConfig& c, bool v) { c.display.showLabels = v; }},
        {Model::Toggle::colorBySeverity, [](AppConfig& c, bool v) { c.display.colorBySeverity = v; }},
        {Model::Toggle::relativeResetTimes, [](AppConfig& c, bool v) { c.display.relativeResetTimes = v; }},
        {Model::Toggle::notify, [](AppConfig& c, bool v) { c.alerts.enabled = v; }},
        {Model::Toggle::launchAtLogin, [](AppConfig& c, bool v) { c.launchAtLogin = v; }},
    };
    for (const Case& c : cases) {
        // One of the two values equals the field's default and would pass even if nothing were
        // written. Running both makes sure one of them needs a real write, whichever way the
        // default lies.
        for (const bool v : {true, false}) {
            AppConfig changed;
            // The notify toggle's field sits beside this list in alerts. With the list filled, a
            // change that cleared the list or replaced alerts as a whole would fail the
            // comparison.
            changed.alerts.usedThresholds = {50, 70};
            AppConfig expected = changed;
            // change only returns a function; the configuration is altered when that function is
            // called on it.
            Model::change(c.toggle, v)(changed);
            c.expect(expected, v);
            // Comparing whole configurations catches a stray write to any field that takes part in
            // the equality, not just a wrong value in the toggle's own.
            EXPECT_EQ(changed, expected) << static_cast<int>(c.toggle);
            EXPECT_EQ(Model::value(changed, c.toggle), v) << static_cast<int>(c.toggle);
        }
    }
}

TEST(DisplayPaneModel, sampleModeLocksOnlyTheSwitchesBeyondDisplaySettings) {
    for (const auto t : {Model::Toggle::mergeIcons, Model::Toggle::mergedShowsCount, Model::Toggle::showLabels,
                         Model::Toggle::colorBySeverity, Model::Toggle::relativeResetTimes}) {
        // The second argument says whether sample mode is on.
        EXPECT_TRUE(Model::isEnabled(t, true));
    }
    EXPECT_FALSE(Model::isEnabled(Model::Toggle::notify, true));
    EXPECT_FALSE(Model::isEnabled(Model::Toggle::launchAtLogin, true));
    EXPECT_TRUE(Model::isEnabled(Model::Toggle::notify, false));
    EXPECT_TRUE(Model::isEnabled(Model::Toggle::launchAtLogin, false));
}

TEST(DisplayPaneModel, pickersListTheCasesInOrderAndStoreThePick) {
    // The order is part of the contract, since choose and selectedIndex work with positions in
    // this list. Position 2, the gauge, must store severity, as checked below.
    EXPECT_EQ(Model::choiceTitles(Model::Picker::mergedIcon),
              (std::vector<std::string>{"Whichever account leads", "Always Tallywick's own",
                                        "A gauge of the worst account", "No icon, text only"}));
    EXPECT_EQ(Model::choiceTitles(Model::Picker::statusItemStyle),
              (std::vector<std::string>{"Percentage used", "Remaining amount", "Mini bar", "Icon only"}));

    AppConfig config;
    EXPECT_EQ(Model::selectedIndex(config, Model::Picker::mergedIcon), 0);
    Model::choose(Model::Picker::mergedIcon, 2)(config);
    EXPECT_EQ(config.display.mergedIcon, DisplaySettings::MergedIcon::severity);
    Model::choose(Model::Picker::statusItemStyle, 3)(config);
    EXPECT_EQ(config.display.statusItemStyle, DisplaySettings::StatusItemStyle::iconOnly);
    EXPECT_EQ(Model::selectedIndex(config, Model::Picker::statusItemStyle), 3);
    // No position outside the list makes a change.
    EXPECT_FALSE(Model::choose(Model::Picker::mergedIcon, -1));
    // Four styles take positions 0 to 3, so 4 is the first one past the end. The returned function
    // is then empty and tests as false, so callers must test it before calling it.
    EXPECT_FALSE(Model::choose(Model::Picker::statusItemStyle, 4));
}

TEST(DisplayPaneModel, refreshIntervalsMarkOnlyAStoredChoice) {
    struct Case {
        double stored;
        std::optional<size_t> index;
    };
    // Stored values are seconds, so 1800 is the "30 minutes" entry at position 3. Only exact
    // matches count: 600.5 has no position although it is close to 600.
    const Case cases[] = {{300, 0}, {600, 1}, {900, 2}, {1800, 3}, {120, std::nullopt}, {600.5, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(Model::intervalIndex(c.stored), c.index) << c.stored;
    }
    AppConfig config;
    Model::chooseInterval(3)(config);
    EXPECT_EQ(config.display.refreshInterval, 1800.0);
    // The expected side is a default configuration with only the interval set, so a write to
    // another compared field would show up here.
    EXPECT_EQ(config, [] {
        AppConfig c;
        c.display.refreshInterval = 1800;
        return c;
    }());
    EXPECT_FALSE(Model::chooseInterval(4));
    EXPECT_EQ(Model::intervals[3].label, "30 minutes");
}

} // namespace
} // namespace tw
