// The display section of the settings window: the menu-bar look, the refresh interval, usage alerts,
// the revenue-alert group, the spend window and the start at login. It keeps no copy of the
// settings: every control shows what the model's configuration publishes and hands a change to the
// model at once, which stores, reloads and republishes; there is no apply button.
#pragma once

// The moc of this Qt release cannot parse the concepts the model headers use; it needs none of them.
#ifndef Q_MOC_RUN
#include "DesignSystem/SheetSlot.hpp"
#include "Features/Settings/DisplayPaneModel.hpp"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QComboBox;
class QDialog;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace tw {

class AppModel;
class SettingsRow;
class ToggleSwitch;

class DisplayPane : public QWidget {
    Q_OBJECT

public:
    // Registers or removes the start at login; the system's login item unless a test replaces it.
    using SetLoginItem = std::function<void(bool)>;

    explicit DisplayPane(AppModel& model, QWidget* parent = nullptr);
    DisplayPane(AppModel& model, SetLoginItem setLoginItem, QWidget* parent = nullptr);
    ~DisplayPane() override;

    // The controls, for tests and the gallery.
    ToggleSwitch* toggle(DisplayPaneModel::Toggle which) const { return toggles_.at(which); }
    QComboBox* picker(DisplayPaneModel::Picker which) const { return pickers_.at(which); }
    QComboBox* intervalPicker() const { return interval_; }
    QPushButton* windowButton() const { return windowButton_; }
    QMenu* windowMenu() const { return windowMenu_; }
    // The "Menu bar" rows in order, hidden ones included.
    const std::vector<SettingsRow*>& menuBarRows() const { return menuBarRows_; }
    // The custom-range sheet while it is up.
    QDialog* rangeSheet() const { return rangeSheet_.shown(); }
    bool showingRangePicker() const { return rangeSheet_.shown() != nullptr; }

    void showRangePicker();

private:
    void buildMenuBar(QVBoxLayout* stack);
    QWidget* buildGroups(QVBoxLayout* stack);
    ToggleSwitch* makeToggle(DisplayPaneModel::Toggle which, const std::string& name);
    void store(DisplayPaneModel::Change change);
    void fillWindowMenu();
    void closeRangePicker();
    void refresh();
    void refreshWindowTitle();

    AppModel& model_;
    SetLoginItem setLoginItem_;
    std::map<DisplayPaneModel::Toggle, ToggleSwitch*> toggles_;
    std::map<DisplayPaneModel::Picker, QComboBox*> pickers_;
    std::vector<SettingsRow*> menuBarRows_;
    QComboBox* interval_ = nullptr;
    QPushButton* windowButton_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    SheetSlot<QDialog> rangeSheet_;
};

} // namespace tw
