// The settings sections: their order, names, titles and symbols, and the section a window opens on
// for what the environment says (only an exact name counts).
#include "Features/Settings/SettingsSection.hpp"

#include "SFSymbols/SymbolTable.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw {
namespace {

TEST(SettingsSection, sidebarOrderWithNamesTitlesAndDrawnSymbols) {
    struct Row {
        SettingsSection section;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Row expected[] = {
        {SettingsSection::accounts, "accounts", "Accounts", "person.2.fill"},
        {SettingsSection::providers, "providers", "Providers", "square.grid.2x2.fill"},
        {SettingsSection::display, "display", "Display", "menubar.rectangle"},
        {SettingsSection::advanced, "advanced", "Advanced", "gearshape.fill"},
    };
    // An assertion, as the loop indexes both lists by the same number. A section added to the
    // program also stops here until it gets a row of its own.
    ASSERT_EQ(allSettingsSections.size(), std::size(expected));
    for (size_t index = 0; index < std::size(expected); ++index) {
        const Row& row = expected[index];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allSettingsSections[index], row.section);
        EXPECT_EQ(rawValue(row.section), row.raw);
        EXPECT_EQ(title(row.section), row.title);
        EXPECT_EQ(symbolName(row.section), row.symbol);
        // A symbol name can match the row and still have no drawing, so the table is asked as
        // well.
        EXPECT_TRUE(SymbolTable::contains(symbolName(row.section)));
        // The way back from name to section must undo rawValue(), or a stored or typed name would
        // open another section.
        EXPECT_EQ(settingsSection(row.raw), row.section);
    }
}

TEST(SettingsSection, openingSectionTakesOnlyAnExactName) {
    struct Case {
        std::optional<std::string> variable;
        SettingsSection opens;
    };
    // The last name is built with its length, 7 letters, a zero byte and an x making 9. Without
    // the length it would end at the zero byte and read as plain "display", which does open the
    // display section.
    const Case cases[] = {
        {std::nullopt, SettingsSection::accounts}, {"", SettingsSection::accounts},
        {"display", SettingsSection::display},     {"advanced", SettingsSection::advanced},
        {"providers", SettingsSection::providers}, {"Display", SettingsSection::accounts},
        {" display", SettingsSection::accounts},   {"display ", SettingsSection::accounts},
        {"displays", SettingsSection::accounts},   {std::string("display\0x", 9), SettingsSection::accounts},
    };
    for (const Case& c : cases) {
        // An unset variable and an empty one open the same section, so the trace has to tell them
        // apart.
        SCOPED_TRACE(c.variable.value_or("<unset>"));
        EXPECT_EQ(openingSection(c.variable), c.opens);
    }
}

} // namespace
} // namespace tw
