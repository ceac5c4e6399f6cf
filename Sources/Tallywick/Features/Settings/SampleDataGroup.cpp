// The sample-data switch bound to the model's flag.
#include "Features/Settings/SampleDataGroup.hpp"

#include "Features/Settings/SettingsRow.hpp"
#include "Features/Settings/ToggleSwitch.hpp"
#include "Model/AppModel.hpp"

namespace tw {

// Keeps one switch and the model's sample-data flag in step: a click only asks the model to
// change, and the model's change signal then moves the switch.
SampleDataGroup::SampleDataGroup(AppModel& model, QWidget* parent)
    : SettingsGroup(std::string(groupTitle), std::string(footnote), parent)
    , model_(model) {
    switch_ = new ToggleSwitch(ToggleSwitch::ControlSize::small, QString::fromUtf8(rowTitle));
    connect(switch_, &ToggleSwitch::flipped, this, [this](bool on) { model_.setShowsSampleData(on); });
    addRow(new SettingsRow(std::string(rowTitle), std::string(rowHelp), false, switch_));
    auto show = [this] { switch_->setOn(model_.showsSampleData()); };
    connect(&model_, &AppModel::showsSampleDataChanged, this, show);
    // The signal reports later changes only, so the starting state is read here.
    show();
}

} // namespace tw
