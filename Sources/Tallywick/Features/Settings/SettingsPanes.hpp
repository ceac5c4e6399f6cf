// Builds the pane of a settings section other than accounts (providers, display, advanced), fresh
// each time the section is shown, so a pane always starts from its starting values.
//
// A pane that can send the user to the providers section (the advanced pane's "Open Providers")
// declares the Qt signal `void openProvidersRequested()`; the settings window connects it, when the
// pane has it, to a switch to the providers section.
#pragma once

#include "Features/Settings/SettingsSection.hpp"

class QWidget;

namespace tw {

class AppModel;

// A new pane for `section`, owned by `parent`.
QWidget* makeSettingsPane(SettingsSection section, AppModel& model, QWidget* parent);

} // namespace tw
