// Placeholder panes for the providers, display and advanced sections until their real panes exist.
#include "Features/Settings/SettingsPanes.hpp"

#include "DesignSystem/EmptyStateView.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace tw {

QWidget* makeSettingsPane(SettingsSection section, AppModel&, QWidget* parent) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new EmptyStateView(std::string(title(section)), "This pane is on its way.", std::nullopt, nullptr,
                                         std::string(symbolName(section)), pane));
    return pane;
}

} // namespace tw
