// A plain stand-in for the settings window's root view: a title and the pane the window was asked to
// open on (TALLYWICK_OPEN_SECTION, kept as given). The full settings panes replace this pair.
#pragma once

#include <QWidget>

#include <string>

namespace tw {

class AppModel;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The pane named by the environment at opening; empty when none was named.
    const std::string& openingSection() const noexcept { return openingSection_; }

private:
    AppModel& model_;
    std::string openingSection_;
};

} // namespace tw
