// The panes of the providers, display and advanced sections, each built afresh when shown.
#include "Features/Settings/SettingsPanes.hpp"

#include "Features/Settings/AdvancedPane.hpp"
#include "Features/Settings/DisplayPane.hpp"
#include "Features/Settings/ProvidersPane.hpp"

#include <QWidget>

namespace tw {

QWidget* makeSettingsPane(SettingsSection section, AppModel& model, QWidget* parent) {
    switch (section) {
    case SettingsSection::providers:
        return new ProvidersPane(model, parent);
    case SettingsSection::display:
        return new DisplayPane(model, parent);
    case SettingsSection::advanced:
        return new AdvancedPane(model, parent);
    case SettingsSection::accounts:
        break;
    }
    // The accounts pane is built by the settings window itself.
    return new QWidget(parent);
}

} // namespace tw
