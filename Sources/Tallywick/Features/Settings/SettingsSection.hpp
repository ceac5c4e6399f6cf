// The sections of the settings window, in sidebar order: each one's stored name, sidebar title and
// symbol, and the section the window opens on when the environment names one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

enum class SettingsSection { accounts, providers, display, advanced };

// Every section, in the order the sidebar lists them.
inline constexpr std::array<SettingsSection, 4> allSettingsSections{
    SettingsSection::accounts, SettingsSection::providers, SettingsSection::display, SettingsSection::advanced};

// The name that identifies the section ("accounts", "providers", "display", "advanced").
std::string_view rawValue(SettingsSection section);
// The sidebar title.
std::string_view title(SettingsSection section);
// The sidebar symbol's name.
std::string_view symbolName(SettingsSection section);

// The section whose name equals `text` exactly (no trimming, letter case counts); absent otherwise.
std::optional<SettingsSection> settingsSection(std::string_view text);

// The section a new settings window starts on: the one `openSection` names, else accounts.
SettingsSection openingSection(const std::optional<std::string>& openSection);

} // namespace tw
