// The tab names the screenshot environment and the tab bar rely on: exact, case-sensitive parsing.
#include "Support/Popover/AccountTab.hpp"
#include "Support/Popover/PopoverStart.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tw {
namespace {

// Checks the conversions between a tab and its raw text, and how the popover's starting view is
// derived from them. Parsing gives no tab for anything but an exact raw value, and popoverStart
// builds on the same names, adding "domains", which selects the board instead of a tab.
TEST(AccountTab, ParsesOnlyTheExactRawValue) {
    struct Case {
        std::string_view raw;
        std::optional<AccountTab> expected;
    };
    const Case cases[] = {
        {"overview", AccountTab::overview},
        {"activity", AccountTab::activity},
        {"mrr", AccountTab::mrr},
        {"projects", AccountTab::projects},
        {"MRR", std::nullopt},
        {"Overview", std::nullopt},
        {" mrr", std::nullopt},
        {"mrr ", std::nullopt},
        {"domains", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromRaw<AccountTab>(c.raw), c.expected) << '"' << c.raw << '"';
    }
}

TEST(AccountTab, ListsTheTabsInOfferingOrderWithTheirTitles) {
    std::vector<std::string_view> titles;
    for (AccountTab tab : allCases<AccountTab>()) {
        titles.push_back(title(tab));
        // The round trip makes sure that each listed tab can be parsed back from its own raw
        // value, so a new tab cannot be listed without being parsable.
        EXPECT_EQ(fromRaw<AccountTab>(rawValue(tab)), tab);
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Overview", "Activity", "MRR", "Projects"}));
}

TEST(PopoverStart, OnlyASnapshotTakesTheTabOrTheBoardFromTheEnvironment) {
    struct Case {
        bool snapshotting;
        std::optional<std::string_view> variable;
        PopoverStart expected;
    };
    // A tab and the board exclude each other here: "domains" gives no tab and true. An unknown,
    // empty or unset variable gives the default start, as does any value when no snapshot is being
    // taken.
    const Case cases[] = {
        {true, "projects", {AccountTab::projects, false}},
        {true, "mrr", {AccountTab::mrr, false}},
        {true, "domains", {std::nullopt, true}},
        {true, "Domains", {}},
        {true, "MRR", {}},
        {true, "", {}},
        {true, std::nullopt, {}},
        {false, "projects", {}},
        {false, "domains", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(popoverStart(c.snapshotting, c.variable), c.expected)
            << c.snapshotting << " " << c.variable.value_or("(unset)");
    }
    // The overload taking an Environment looks the variable up itself; a missing entry must behave
    // like the unset case above.
    EXPECT_EQ(popoverStart(true, Environment{{"TALLYWICK_SNAPSHOT_TAB", "activity"}}).tab, AccountTab::activity);
    EXPECT_EQ(popoverStart(true, Environment{}), PopoverStart{});
}

} // namespace
} // namespace tw
