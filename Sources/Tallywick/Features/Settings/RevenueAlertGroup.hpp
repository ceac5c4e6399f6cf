// The "Revenue alerts" group: one switch per kind of revenue event that can raise a notification,
// bound to the announced kinds of the model's configuration. A switch writes its change through the
// model at once and shows the stored value after the model's reload. The switches are off-limits
// while notifications are off as a whole, and while sample data is shown (the sample configuration
// is on show then, so an edit of the stored one could not be seen).
#pragma once

#include "Features/Settings/SettingsGroup.hpp"

#include <vector>

namespace tw {

class AppModel;
class ToggleSwitch;

class RevenueAlertGroup : public SettingsGroup {
    Q_OBJECT

public:
    explicit RevenueAlertGroup(AppModel& model, QWidget* parent = nullptr);

    // The switches, in row order.
    const std::vector<ToggleSwitch*>& switches() const { return switches_; }

private:
    void refresh();

    AppModel& model_;
    std::vector<ToggleSwitch*> switches_;
};

} // namespace tw
