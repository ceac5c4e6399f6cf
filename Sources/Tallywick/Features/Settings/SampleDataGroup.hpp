// The "Screenshots" group: the one switch that replaces every figure with made-up accounts. It shows
// the model's sample-data flag and hands a flip to the model, which stores, publishes and reloads.
#pragma once

#include "Features/Settings/SettingsGroup.hpp"

#include <string_view>

namespace tw {

class AppModel;
class ToggleSwitch;

class SampleDataGroup : public SettingsGroup {
    Q_OBJECT

public:
    static constexpr std::string_view groupTitle = "Screenshots";
    static constexpr std::string_view footnote =
        "Widgets keep your real numbers, and nothing is fetched while it is on.";
    static constexpr std::string_view rowTitle = "Show sample data";
    static constexpr std::string_view rowHelp = "Replaces every figure with made-up accounts, for screenshots and "
                                                "recordings. Your accounts and keys are untouched.";

    explicit SampleDataGroup(AppModel& model, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return switch_; }

private:
    AppModel& model_;
    ToggleSwitch* switch_ = nullptr;
};

} // namespace tw
