// The display pane's controls, bound to the model's published configuration.
#include "Features/Settings/DisplayPane.hpp"

#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "Features/Settings/PaneScroll.hpp"
#include "Features/Settings/RevenueAlertGroup.hpp"
#include "Features/Settings/SettingsGroup.hpp"
#include "Features/Settings/SettingsRow.hpp"
#include "Features/Settings/ToggleSwitch.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Model/AppModel.hpp"
#include "Model/LoginItem.hpp"

#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {

namespace {

using Model = DisplayPaneModel;

std::optional<std::string> footnoteOf(const Model::Group& group) {
    return group.footnote ? std::optional<std::string>(std::string(*group.footnote)) : std::nullopt;
}

SettingsGroup* makeGroup(const Model::Group& group, QWidget* parent) {
    return new SettingsGroup(std::string(group.title), footnoteOf(group), parent);
}

// The order of the labels matters: handlers pass the chosen index straight to the model, and
// refresh() selects by the same index.
QComboBox* makeCombo(const std::vector<std::string>& labels, const QString& name) {
    auto* combo = new QComboBox;
    for (const std::string& label : labels) {
        combo->addItem(QString::fromStdString(label));
    }
    combo->setAccessibleName(name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

} // namespace

// Uses the real login registration; the other constructor takes any callable in its place, and an
// empty one skips that step.
DisplayPane::DisplayPane(AppModel& model, QWidget* parent)
    : DisplayPane(model, &LoginItem::setEnabled, parent) {}

DisplayPane::DisplayPane(AppModel& model, SetLoginItem setLoginItem, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , setLoginItem_(std::move(setLoginItem)) {
    // The groups must be built before the first refresh(), which dereferences interval_ and
    // windowButton_ without a null check.
    const detail::PaneScroll scroll = detail::makePaneScroll(this);
    buildMenuBar(scroll.stack);
    buildGroups(scroll.stack);
    detail::finish(scroll);

    connect(&model_, &AppModel::configChanged, this, &DisplayPane::refresh);
    connect(&model_, &AppModel::showsSampleDataChanged, this, &DisplayPane::refresh);
    refresh();
}

DisplayPane::~DisplayPane() = default;

// An empty change ends here without touching the model. Otherwise the model does the storing and
// the controls are read back from it afterwards.
void DisplayPane::store(Model::Change change) {
    if (!change) {
        return;
    }
    // A store that fails republishes nothing new, so the control is set back from the model here.
    model_.updateConfig(std::move(change), [self = QPointer<DisplayPane>(this)] {
        // The pane may be destroyed before the model calls back; the QPointer is then null and
        // nothing is touched.
        if (self) {
            self->refresh();
        }
    });
}

// Registers the switch under `which`, where refresh() finds it. Each value may be used for one
// switch only: a second would take the first one's place in the map and the first would no longer
// follow the model.
ToggleSwitch* DisplayPane::makeToggle(Model::Toggle which, const std::string& name) {
    auto* toggle = new ToggleSwitch(ToggleSwitch::ControlSize::small, QString::fromStdString(name));
    connect(toggle, &ToggleSwitch::flipped, this, [this, which](bool on) {
        if (which == Model::Toggle::launchAtLogin && setLoginItem_) {
            // The registration comes first; the choice is stored whatever it did (a failure is logged).
            setLoginItem_(on);
        }
        store(Model::change(which, on));
    });
    toggles_[which] = toggle;
    return toggle;
}

void DisplayPane::buildMenuBar(QVBoxLayout* stack) {
    auto* group =
        new SettingsGroup(std::string(Model::menuBarGroup.title), Model::menuBarFootnote(model_.hasTray()), this);
    // The rows are created once, from settings with mergeIcons on, and refresh() afterwards only
    // shows or hides them. A row that menuBarRows() returns only for other settings would never
    // get a widget.
    DisplaySettings everyRow;
    everyRow.mergeIcons = true;
    for (const Model::MenuBarRow& row : Model::menuBarRows(everyRow)) {
        QWidget* control = nullptr;
        if (row.toggle) {
            control = makeToggle(*row.toggle, std::string(row.title));
        } else if (row.picker) {
            QComboBox* combo = makeCombo(Model::choiceTitles(*row.picker), QString::fromUtf8(row.title));
            // `activated` fires for a user's choice but not for setCurrentIndex(), so refresh()
            // can set the combo without storing the value again.
            connect(combo, &QComboBox::activated, this,
                    [this, which = *row.picker](int index) { store(Model::choose(which, index)); });
            pickers_[*row.picker] = combo;
            control = combo;
        }
        auto* settingsRow = new SettingsRow(std::string(row.title), row.help, row.showsDivider, control);
        menuBarRows_.push_back(settingsRow);
        group->addRow(settingsRow);
    }
    stack->addWidget(group);
}

QWidget* DisplayPane::buildGroups(QVBoxLayout* stack) {
    SettingsGroup* refreshing = makeGroup(Model::refreshingGroup, this);
    std::vector<std::string> labels;
    for (const Model::Interval& interval : Model::intervals) {
        labels.emplace_back(interval.label);
    }
    interval_ = makeCombo(labels, QStringLiteral("Check every"));
    // The clamp matters because of the cast: an index of -1 would otherwise become a huge size_t,
    // while here it selects entry 0.
    connect(interval_, &QComboBox::activated, this,
            [this](int index) { store(Model::chooseInterval(static_cast<size_t>(std::max(index, 0)))); });
    refreshing->addRow(new SettingsRow("Check every", std::nullopt, false, interval_));
    stack->addWidget(refreshing);

    SettingsGroup* alerts = makeGroup(Model::alertsGroup, this);
    alerts->addRow(new SettingsRow("Notify me", std::nullopt, false, makeToggle(Model::Toggle::notify, "Notify me")));
    stack->addWidget(alerts);

    stack->addWidget(new RevenueAlertGroup(model_, this));

    SettingsGroup* spend = makeGroup(Model::spendGroup, this);
    windowButton_ = new QPushButton;
    // Inside a dialog, an auto-default button can be pressed by Enter from another control; this
    // one should open its menu only when used directly.
    windowButton_->setAutoDefault(false);
    glassButton(*windowButton_, false);
    windowButton_->setAccessibleName(QStringLiteral("Window"));
    windowMenu_ = new Menu(windowButton_);
    windowButton_->setMenu(windowMenu_);
    // The presets' titles depend on the day, so the list is made afresh each time it opens.
    connect(windowMenu_, &QMenu::aboutToShow, this, &DisplayPane::fillWindowMenu);
    // Filled once now as well, so the menu already has its entries before it is first opened.
    fillWindowMenu();
    spend->addRow(new SettingsRow("Window", std::nullopt, false, windowButton_));
    stack->addWidget(spend);

    SettingsGroup* startup = makeGroup(Model::startupGroup, this);
    startup->addRow(new SettingsRow("Launch at login", std::nullopt, false,
                                    makeToggle(Model::Toggle::launchAtLogin, "Launch at login")));
    stack->addWidget(startup);
    return startup;
}

void DisplayPane::fillWindowMenu() {
    // Titles name days, so the button's is worked out again whenever the menu opens.
    refreshWindowTitle();
    // Clearing also deletes the actions the menu owns, and their connections with them, so
    // repeated openings don't pile up entries or handlers.
    windowMenu_->clear();
    // One instant serves the whole list, so the presets and their titles agree even if midnight
    // passes while it is being filled.
    const Date now = Clock::now();
    const Calendar calendar = Calendar::tallywick();
    for (const SpendWindow& preset : SpendWindow::presets(now, calendar)) {
        QAction* action = windowMenu_->addAction(QString::fromStdString(preset.title(now, calendar)));
        // The preset is captured by value because the list it comes from ends with the loop. This
        // path bypasses store(), so the button's title follows through configChanged.
        connect(action, &QAction::triggered, this, [this, preset] { model_.setSpendWindow(preset); });
    }
    windowMenu_->addSeparator();
    QAction* custom = windowMenu_->addAction(QString::fromUtf8(Model::customRangeTitle));
    // Queued, so the sheet opens from the event loop after the menu has finished handling the
    // click, not from within it.
    connect(custom, &QAction::triggered, this, &DisplayPane::showRangePicker, Qt::QueuedConnection);
}

void DisplayPane::showRangePicker() {
    // An already open sheet ends the request here, so a second one is never stacked on it.
    if (rangeSheet_.raiseOpen()) {
        return;
    }
    auto* sheet = new QDialog(this);
    // Closing the sheet by any route also destroys it, along with the picker, which is its child.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QString::fromUtf8(Model::customRangeTitle));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picker = new DateRangePicker(
        model_.config().display.spendWindow, false, Clock::now(),
        [self = QPointer<DisplayPane>(this)](const SpendWindow& window) {
            if (!self) {
                return;
            }
            // The sheet closes before the window is stored.
            self->closeRangePicker();
            // WA_DeleteOnClose defers the deletion to the event loop, so the picker that made this
            // call still exists while the window is stored.
            self->model_.setSpendWindow(window);
        },
        [self = QPointer<DisplayPane>(this)] {
            if (self) {
                self->closeRangePicker();
            }
        },
        sheet);
    layout->addWidget(picker);
    // Held before it opens, so closeRangePicker() can find the sheet as soon as the picker calls
    // back.
    rangeSheet_.hold(sheet);
    sheet->open();
}

void DisplayPane::closeRangePicker() {
    // With no sheet on screen this is null and the call does nothing.
    if (QDialog* sheet = rangeSheet_.shown()) {
        sheet->close();
    }
}

// Copies the model's state into every control and writes nothing back, so it can run at any time
// after construction and as often as needed.
void DisplayPane::refresh() {
    const AppConfig& config = model_.config();
    const bool sample = model_.showsSampleData();
    for (auto& [which, toggle] : toggles_) {
        toggle->setOn(Model::value(config, which));
        toggle->setEnabled(Model::isEnabled(which, sample));
    }
    for (auto& [which, combo] : pickers_) {
        combo->setCurrentIndex(Model::selectedIndex(config, which));
    }
    // A stored interval that matches no entry gives index -1, which leaves the combo without a
    // selection instead of showing a wrong one.
    const std::optional<size_t> interval = Model::intervalIndex(config.display.refreshInterval);
    interval_->setCurrentIndex(interval ? static_cast<int>(*interval) : -1);

    // Rows absent for these settings are hidden, and the help of the shown ones follows the choice.
    const std::vector<Model::MenuBarRow> shown = Model::menuBarRows(config.display);
    for (SettingsRow* row : menuBarRows_) {
        // Rows are matched by their visible title, so titles must be unique among the menu bar
        // rows and must not change after the row is made.
        const QString title = row->titleLabel()->text();
        const auto it = std::find_if(shown.begin(), shown.end(),
                                     [&](const Model::MenuBarRow& r) { return QString::fromUtf8(r.title) == title; });
        row->setVisible(it != shown.end());
        // A hidden row keeps its previous help, which is replaced when the row is shown again.
        if (it != shown.end()) {
            row->setHelp(it->help);
        }
    }
    refreshWindowTitle();
}

// Called both from refresh() and when the menu opens, because the title can change with the day
// while the configuration stays the same.
void DisplayPane::refreshWindowTitle() {
    const Date now = Clock::now();
    const QString title = QString::fromStdString(model_.config().display.spendWindow.title(now, Calendar::tallywick()));
    windowButton_->setText(title);
    // The menu's arrow sits inside the button, right of the title.
    windowButton_->setMinimumWidth(windowButton_->fontMetrics().horizontalAdvance(title) + 40);
}

} // namespace tw
