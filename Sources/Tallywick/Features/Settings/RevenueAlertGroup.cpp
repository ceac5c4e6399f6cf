// Revenue-alert switches bound to the model's configuration.
#include "Features/Settings/RevenueAlertGroup.hpp"

#include "Features/Settings/RevenueAlertRows.hpp"
#include "Features/Settings/SettingsRow.hpp"
#include "Features/Settings/ToggleSwitch.hpp"
#include "Model/AppModel.hpp"

namespace tw {

// Builds one switch per entry of the `RevenueAlertRows` table and keeps `switches_` in the same
// order, because `refresh` pairs switches and rows by index. A flip goes into the model's
// configuration, and the model's change signals lead back to `refresh`, which sets each switch
// from the stored kinds. The switches must all exist before the first `refresh`.
RevenueAlertGroup::RevenueAlertGroup(AppModel& model, QWidget* parent)
    : SettingsGroup(std::string(RevenueAlertRows::groupTitle), std::string(RevenueAlertRows::footnote), parent)
    , model_(model) {
    const auto& rows = RevenueAlertRows::rows();
    for (size_t index = 0; index < rows.size(); ++index) {
        const RevenueAlertRows::Row& entry = rows[index];
        auto* toggle = new ToggleSwitch(ToggleSwitch::ControlSize::small, QString::fromUtf8(entry.title));
        connect(toggle, &ToggleSwitch::flipped, this, [this, kinds = entry.kinds](bool on) {
            // The change is applied to the configuration passed in, not to a copy taken earlier,
            // so flipping one switch keeps the kinds set by the others.
            model_.updateConfig([kinds, on](AppConfig& config) {
                config.alerts.revenueKinds = RevenueAlertRows::applying(config.alerts.revenueKinds, kinds, on);
            });
        });
        switches_.push_back(toggle);
        // True for every row but the last.
        addRow(new SettingsRow(std::string(entry.title), std::nullopt, index + 1 < rows.size(), toggle));
    }
    connect(&model_, &AppModel::configChanged, this, &RevenueAlertGroup::refresh);
    connect(&model_, &AppModel::showsSampleDataChanged, this, &RevenueAlertGroup::refresh);
    refresh();
}

void RevenueAlertGroup::refresh() {
    const AppConfig& config = model_.config();
    const auto& rows = RevenueAlertRows::rows();
    for (size_t index = 0; index < rows.size(); ++index) {
        switches_[index]->setOn(RevenueAlertRows::isOn(config.alerts.revenueKinds, rows[index].kinds));
        switches_[index]->setEnabled(config.alerts.enabled && !model_.showsSampleData());
    }
}

} // namespace tw
