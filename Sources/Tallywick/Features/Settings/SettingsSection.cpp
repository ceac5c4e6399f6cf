// Names, titles and symbols of the settings sections, and the opening choice.
#include "Features/Settings/SettingsSection.hpp"

namespace tw {

namespace {

// Holds the names, titles and symbols of the sections in one table, which the accessors read by
// the section's enum value and settingsSection searches by stored name. The table must keep the
// enum's order, since nothing else ties an entry to its section.
struct SectionFacts {
    std::string_view rawValue;
    std::string_view title;
    std::string_view symbol;
};

constexpr std::array<SectionFacts, 4> facts{{
    {"accounts", "Accounts", "person.2.fill"},
    {"providers", "Providers", "square.grid.2x2.fill"},
    {"display", "Display", "menubar.rectangle"},
    {"advanced", "Advanced", "gearshape.fill"},
}};

// The display section has value 2 and so reads the third entry; a value beyond the table makes
// at() throw.
const SectionFacts& factsOf(SettingsSection section) {
    return facts.at(static_cast<size_t>(section));
}

} // namespace

std::string_view rawValue(SettingsSection section) {
    return factsOf(section).rawValue;
}

std::string_view title(SettingsSection section) {
    return factsOf(section).title;
}

std::string_view symbolName(SettingsSection section) {
    return factsOf(section).symbol;
}

std::optional<SettingsSection> settingsSection(std::string_view text) {
    for (SettingsSection section : allSettingsSections) {
        if (rawValue(section) == text) {
            return section;
        }
    }
    return std::nullopt;
}

// A name that matches no section, such as "Display" with a capital, ends at accounts.
SettingsSection openingSection(const std::optional<std::string>& openSection) {
    return settingsSection(openSection.value_or("")).value_or(SettingsSection::accounts);
}

} // namespace tw
