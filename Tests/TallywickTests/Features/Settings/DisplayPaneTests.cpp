// The display pane against a real model over temporary stores: switches and pickers store their one
// field and show the stored value, the merge rows come and go, the start at login registers before
// it stores, the spend-window menu and its custom-range sheet, and the locks of sample-data mode.
#include "Features/Settings/DisplayPane.hpp"

#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "Features/Settings/SettingsRow.hpp"
#include "Features/Settings/ToggleSwitch.hpp"
#include "Foundation/Calendar.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

using Toggle = DisplayPaneModel::Toggle;
using Picker = DisplayPaneModel::Picker;

// Member order matters. The pane is built last, from the model and a callback that fills
// loginCalls, and is destroyed first, so both outlive it. The callback captures this, so a bench
// must stay where it was constructed.
struct DisplayPaneBench {
    test::ModelBench bench;
    AppModel& model = bench.make();
    std::vector<bool> loginCalls;
    // Stands in for the real login registration: it records each requested state in order, so
    // tests can count the calls and the system is left alone.
    DisplayPane pane{model, [this](bool on) { loginCalls.push_back(on); }};

    // Finishes work started during construction, so every test begins from a settled model and
    // pane.
    DisplayPaneBench() { bench.settle(); }

    // Clicks and then waits for the store, so the new value can be read straight afterwards. Tests
    // that look at the state between the click and the store click the switch directly instead.
    void flip(Toggle which) {
        pane.toggle(which)->click();
        bench.settle();
    }
    std::vector<std::string> visibleMenuBarRows() const {
        std::vector<std::string> titles;
        for (SettingsRow* row : pane.menuBarRows()) {
            // The pane is never shown, so isVisible would be false for every row. isVisibleTo asks
            // whether the row would be visible if the pane were, which leaves only the row's own
            // hiding to count.
            if (row->isVisibleTo(&pane)) {
                titles.push_back(row->titleLabel()->text().toStdString());
            }
        }
        return titles;
    }
    // Finds a menu entry by its exact text and returns null when none matches.
    QAction* windowAction(const QString& text) const {
        for (QAction* action : pane.windowMenu()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

TEST(DisplayPane, mergeRowsAppearAfterTheStoreAndKeepTheirValuesWhenHidden) {
    DisplayPaneBench b;
    EXPECT_EQ(b.visibleMenuBarRows().size(), 5u);

    b.flip(Toggle::mergeIcons);
    EXPECT_TRUE(b.model.config().display.mergeIcons);
    EXPECT_TRUE(b.pane.toggle(Toggle::mergeIcons)->isOn());
    const std::vector<std::string> seven = b.visibleMenuBarRows();
    // Stops the test here if the merge rows are absent, since the next lines index into the list.
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[1], "Merged icon");
    EXPECT_EQ(seven[2], "Count the folded accounts");

    // "A gauge of the worst account" stores severity and the help follows the choice.
    QComboBox* icon = b.pane.picker(Picker::mergedIcon);
    // Setting the index from code does not emit activated, which Qt sends only for a user's pick.
    // The signal is therefore emitted by hand to imitate one.
    icon->setCurrentIndex(2);
    Q_EMIT icon->activated(2);
    b.bench.settle();
    EXPECT_EQ(b.model.config().display.mergedIcon, DisplaySettings::MergedIcon::severity);
    EXPECT_EQ(b.pane.menuBarRows()[1]->helpLabel()->text().toStdString(),
              "Fills as the closest account to running out fills.");

    // The count is switched off while its row is still visible, then merging is turned off. Both
    // merge choices must survive the hiding: severity stays stored and the count stays false.
    b.flip(Toggle::mergedShowsCount);
    b.flip(Toggle::mergeIcons);
    EXPECT_EQ(b.visibleMenuBarRows().size(), 5u);
    EXPECT_EQ(b.model.config().display.mergedIcon, DisplaySettings::MergedIcon::severity);
    EXPECT_FALSE(b.model.config().display.mergedShowsCount);
}

TEST(DisplayPane, everySwitchStoresItsFieldAndTwoQuickChangesBothSurvive) {
    DisplayPaneBench b;
    // Gives alerts a known list, so the notify switch can be shown to write enabled without
    // disturbing its neighbour.
    b.model.updateConfig([](AppConfig& c) { c.alerts.usedThresholds = {50}; });
    b.bench.settle();

    // Both flips start before either store has finished.
    b.pane.toggle(Toggle::showLabels)->click();
    // A change that saved a whole configuration copied at click time would undo the showLabels
    // change here. Both survive only if each change touches its own field of the current
    // configuration.
    b.pane.toggle(Toggle::notify)->click();
    b.bench.settle();
    EXPECT_TRUE(b.model.config().display.showLabels);
    EXPECT_FALSE(b.model.config().alerts.enabled);
    EXPECT_EQ(b.model.config().alerts.usedThresholds, std::vector<double>{50}) << "thresholds untouched";
    EXPECT_TRUE(b.pane.toggle(Toggle::showLabels)->isOn());
    EXPECT_FALSE(b.pane.toggle(Toggle::notify)->isOn());

    for (const Toggle t : {Toggle::colorBySeverity, Toggle::relativeResetTimes}) {
        // Reads the starting value instead of assuming it, so the check holds whichever way the
        // default lies.
        const bool before = DisplayPaneModel::value(b.model.config(), t);
        b.flip(t);
        EXPECT_EQ(DisplayPaneModel::value(b.model.config(), t), !before);
        EXPECT_EQ(b.pane.toggle(t)->isOn(), !before);
    }

    QComboBox* style = b.pane.picker(Picker::statusItemStyle);
    // Only the signal is sent, without moving the combo box first, so the stored style must come
    // from the index it carries: 2 is the mini bar.
    Q_EMIT style->activated(2);
    b.bench.settle();
    EXPECT_EQ(b.model.config().display.statusItemStyle, DisplaySettings::StatusItemStyle::bar);
}

TEST(DisplayPane, launchAtLoginRegistersOnceBeforeStoring) {
    DisplayPaneBench b;
    b.pane.toggle(Toggle::launchAtLogin)->click();
    // No settling has happened yet, so the callback must have run inside the click itself, while
    // the stored value below is still false.
    ASSERT_EQ(b.loginCalls, std::vector<bool>{true}) << "registered at once, before the store returns";
    EXPECT_FALSE(b.model.config().launchAtLogin);
    b.bench.settle();
    EXPECT_TRUE(b.model.config().launchAtLogin);
    EXPECT_TRUE(b.pane.toggle(Toggle::launchAtLogin)->isOn());
    b.flip(Toggle::launchAtLogin);
    // Two flips must give exactly two calls. Refreshing the switch from the stored value must not
    // count as another request, or extra entries would appear.
    EXPECT_EQ(b.loginCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(b.model.config().launchAtLogin);
}

TEST(DisplayPane, checkEveryMarksOnlyAStoredChoice) {
    DisplayPaneBench b;
    // Position 1 is the 600-second choice, which a fresh configuration selects.
    EXPECT_EQ(b.pane.intervalPicker()->currentIndex(), 1);
    b.model.updateConfig([](AppConfig& c) { c.display.refreshInterval = 120; });
    b.bench.settle();
    // A combo box index of -1 means no selection. 120 seconds is not among the choices, so the
    // picker stays blank, and the stored value must not be rounded to a listed one.
    EXPECT_EQ(b.pane.intervalPicker()->currentIndex(), -1);
    EXPECT_EQ(b.model.config().display.refreshInterval, 120.0) << "kept until the user picks";

    Q_EMIT b.pane.intervalPicker()->activated(3);
    b.bench.settle();
    EXPECT_EQ(b.model.config().display.refreshInterval, 1800.0);
    EXPECT_EQ(b.pane.intervalPicker()->currentIndex(), 3);
    EXPECT_EQ(b.pane.intervalPicker()->itemText(3).toStdString(), "30 minutes");
}

TEST(DisplayPane, windowMenuShowsTheStoredWindowAndStoresPresets) {
    DisplayPaneBench b;
    // One instant and one calendar serve all the titles below, because a window's title is
    // computed from both.
    const Date now = Clock::now();
    const Calendar calendar = Calendar::tallywick();
    const std::vector<SpendWindow> presets = SpendWindow::presets(now, calendar);
    EXPECT_EQ(b.pane.windowButton()->text().toStdString(), b.model.config().display.spendWindow.title(now, calendar));

    // The stored month again: nothing changes, and the change flag is never raised.
    bool raised = false;
    QObject::connect(&b.model, &AppModel::isChangingWindowChanged,
                     [&] { raised = raised || b.model.isChangingWindow(); });
    b.windowAction(QString::fromStdString(presets[4].title(now, calendar)))->trigger();
    b.bench.settle();
    EXPECT_FALSE(raised);

    // Picks a window other than the stored one, so this time both the configuration and the button
    // text must change.
    b.windowAction(QString::fromStdString(presets[2].title(now, calendar)))->trigger();
    b.bench.settle();
    EXPECT_EQ(b.model.config().display.spendWindow, presets[2]);
    EXPECT_EQ(b.pane.windowButton()->text().toStdString(), presets[2].title(now, calendar));
    ASSERT_NE(b.windowAction(QString::fromUtf8(DisplayPaneModel::customRangeTitle)), nullptr);
}

TEST(DisplayPane, customRangeCancelKeepsTheWindowAndAPickClosesTheSheetFirst) {
    DisplayPaneBench b;
    const SpendWindow before = b.model.config().display.spendWindow;
    b.pane.showRangePicker();
    ASSERT_TRUE(b.pane.showingRangePicker());
    auto* picker = b.pane.rangeSheet()->findChild<DateRangePicker*>();
    // findChild gives null when the sheet holds no picker, so this must pass before the cancel
    // button is used.
    ASSERT_NE(picker, nullptr);
    picker->cancelButton()->click();
    b.bench.settle();
    EXPECT_FALSE(b.pane.showingRangePicker());
    EXPECT_EQ(b.model.config().display.spendWindow, before);

    b.pane.showRangePicker();
    // Looked up again after reopening, so nothing relies on the picker from the closed sheet still
    // being alive.
    picker = b.pane.rangeSheet()->findChild<DateRangePicker*>();
    ASSERT_EQ(picker->presetButtons().size(), 5u);
    bool closedBeforeStore = false;
    // Turns true once a change signal arrives while the sheet is closed. It stays false if no
    // signal comes at all, so the later check also proves that the pick reached the model.
    QObject::connect(&b.model, &AppModel::isChangingWindowChanged,
                     [&] { closedBeforeStore = closedBeforeStore || !b.pane.showingRangePicker(); });
    // The yesterday row hands its window on, as a completed range does.
    picker->presetButtons()[1]->click();
    // Checked before settling: the sheet must close within the click, not when the store finishes.
    EXPECT_FALSE(b.pane.showingRangePicker());
    b.bench.settle();
    EXPECT_TRUE(closedBeforeStore);
    EXPECT_NE(b.model.config().display.spendWindow, before);
}

TEST(DisplayPane, sampleModeLocksNotificationsAndLaunchAtLogin) {
    DisplayPaneBench b;
    b.model.setShowsSampleData(true);
    b.bench.settle();
    EXPECT_FALSE(b.pane.toggle(Toggle::notify)->isEnabled());
    EXPECT_FALSE(b.pane.toggle(Toggle::launchAtLogin)->isEnabled());
    // Display settings stay editable in sample mode, so the lock must not cover the whole pane.
    EXPECT_TRUE(b.pane.toggle(Toggle::mergeIcons)->isEnabled());
    // Leaving sample mode must unlock the switch on the same pane, so the enabled state has to
    // follow the model and not be fixed at construction.
    b.model.setShowsSampleData(false);
    b.bench.settle();
    EXPECT_TRUE(b.pane.toggle(Toggle::notify)->isEnabled());
}

} // namespace
} // namespace tw
