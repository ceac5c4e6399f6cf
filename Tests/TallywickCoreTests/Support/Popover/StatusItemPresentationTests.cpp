// The tray items' layout key, texts, symbols, tints and tooltips for the states the model publishes.
#include "Support/Popover/StatusItemPresentation.hpp"

#include "Support/Model/Formatting.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

const Date now = Date::fromTimeIntervalSince1970(1'758'196'800); // 2025-09-18 12:00 UTC

// An account of a credit-counting provider; `used` of `limit` when a limit is given.
AccountState account(std::string label, std::optional<double> used = std::nullopt,
                     std::optional<double> limit = std::nullopt) {
    AccountState state;
    state.account.label = std::move(label);
    state.descriptor.displayName = "Acme AI";
    state.descriptor.symbolName = "sparkles";
    if (used) {
        UsageSnapshot snapshot;
        snapshot.accountID = state.id();
        snapshot.used = *used;
        snapshot.limit = limit;
        snapshot.unit = UsageUnit::credits;
        snapshot.fetchedAt = now;
        state.snapshot = snapshot;
    }
    return state;
}

AccountState needingAction(bool withSnapshot) {
    AccountState state = withSnapshot ? account("Key", 10, 100) : account("Key");
    state.needsUserAction = true;
    state.errorMessage = "The key was rejected.";
    return state;
}

TEST(StatusItemLayoutKey, ChangesWithTheFourFactsThatShapeTheItems) {
    const AccountState a = account("A"), b = account("B");
    DisplaySettings display;
    const std::string base = StatusItemPresentation::layoutKey(display, {a, b});
    EXPECT_EQ(base, "false|percentage|false|" + a.id().uuidString() + "," + b.id().uuidString());
    EXPECT_EQ(StatusItemPresentation::layoutKey(display, {}), "false|percentage|false|");

    EXPECT_NE(StatusItemPresentation::layoutKey(display, {b, a}), base) << "order";
    DisplaySettings changed = display;
    changed.mergeIcons = true;
    EXPECT_EQ(StatusItemPresentation::layoutKey(changed, {a, b}).substr(0, 5), "true|");
    changed = display;
    changed.statusItemStyle = DisplaySettings::StatusItemStyle::iconOnly;
    EXPECT_NE(StatusItemPresentation::layoutKey(changed, {a, b}).find("|iconOnly|"), std::string::npos);
    changed = display;
    changed.showLabels = true;
    EXPECT_NE(StatusItemPresentation::layoutKey(changed, {a, b}), base);

    // What only changes the drawing keeps the items.
    changed = display;
    changed.colorBySeverity = true;
    changed.mergedIcon = DisplaySettings::MergedIcon::severity;
    changed.mergedShowsCount = false;
    changed.staleAfter = 60;
    EXPECT_EQ(StatusItemPresentation::layoutKey(changed, {a, b}), base);
}

TEST(StatusItemLayout, MergesWhenAskedOrWhenNoAccountIsEnabled) {
    DisplaySettings display;
    EXPECT_TRUE(StatusItemPresentation::isMerged(display, {}));
    EXPECT_FALSE(StatusItemPresentation::isMerged(display, {account("A")}));
    display.mergeIcons = true;
    EXPECT_TRUE(StatusItemPresentation::isMerged(display, {account("A"), account("B")}));
}

TEST(StatusItemText, AddsTheStaleDotOnlyToAShownText) {
    DisplaySettings display;
    const AccountState state = account("A", 40, 100);
    const std::string text = state.statusText(display.statusItemStyle, false);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(StatusItemPresentation::accountText(state, display, false), text);
    EXPECT_EQ(StatusItemPresentation::accountText(state, display, true), text + "\u00B7");

    display.statusItemStyle = DisplaySettings::StatusItemStyle::iconOnly;
    EXPECT_EQ(StatusItemPresentation::accountText(state, display, true), "");
}

TEST(StatusItemMergedTitle, CountsTheOtherAccountsWhenAsked) {
    DisplaySettings display;
    const AccountState leader = account("A", 40, 100);
    const std::string text = leader.statusText(display.statusItemStyle, false);
    struct Case {
        std::size_t count;
        bool showsCount;
        DisplaySettings::StatusItemStyle style;
        std::string expected;
    };
    using Style = DisplaySettings::StatusItemStyle;
    const Case cases[] = {
        {3, true, Style::percentage, text + " +2"},
        {3, false, Style::percentage, text},
        {1, true, Style::percentage, text},
        {2, true, Style::iconOnly, "+1"}, // an empty text becomes the count alone
        {1, true, Style::iconOnly, ""},
    };
    for (const auto& c : cases) {
        display.mergedShowsCount = c.showsCount;
        display.statusItemStyle = c.style;
        EXPECT_EQ(StatusItemPresentation::mergedTitle(leader, c.count, display), c.expected) << c.count;
    }
    EXPECT_EQ(StatusItemPresentation::mergedTitle(std::nullopt, 3, display), "");
}

TEST(StatusItemMergedSymbol, FollowsTheChosenIcon) {
    using Icon = DisplaySettings::MergedIcon;
    struct Case {
        Icon icon;
        std::optional<AccountState> leader;
        bool hasText;
        std::string expected;
    };
    AccountState failed = account("F");
    failed.errorMessage = "Timed out.";
    const Case cases[] = {
        {Icon::leader, std::nullopt, false, "gauge.with.dots.needle.33percent"},
        {Icon::leader, needingAction(true), true, "exclamationmark.triangle.fill"},
        {Icon::leader, failed, true, "exclamationmark.circle"},
        {Icon::leader, account("A", 10, 100), true, "sparkles"},
        {Icon::app, std::nullopt, false, "line.3.horizontal.decrease"},
        {Icon::app, needingAction(true), true, "line.3.horizontal.decrease"},
        {Icon::severity, needingAction(false), false, "exclamationmark.triangle.fill"},
        {Icon::severity, std::nullopt, false, "gauge.with.dots.needle.33percent"},
        {Icon::severity, account("A"), false, "gauge.with.dots.needle.33percent"},
        {Icon::severity, account("A", 10), false, "gauge.with.dots.needle.33percent"},
        {Icon::severity, account("A", 10, 0), false, "gauge.with.dots.needle.33percent"},
        {Icon::none, account("A", 10, 100), true, ""},
        {Icon::none, account("A", 10, 100), false, "gauge.with.dots.needle.33percent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::mergedSymbol(c.icon, c.leader, c.hasText), c.expected)
            << rawValue(c.icon) << " " << c.expected;
    }
}

TEST(StatusItemMergedSymbol, SwitchesGaugesExactlyAtTheThresholds) {
    struct Case {
        double used;
        const char* gauge;
    };
    const Case cases[] = {
        {0, "0percent"},    {16.9, "0percent"},  {17, "33percent"}, {41.9, "33percent"},
        {42, "50percent"},  {58.9, "50percent"}, {59, "67percent"}, {83.9, "67percent"},
        {84, "100percent"}, {150, "100percent"}, {-5, "0percent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::mergedSymbol(DisplaySettings::MergedIcon::severity, account("A", c.used, 100),
                                                       false),
                  std::string("gauge.with.dots.needle.") + c.gauge)
            << c.used;
    }
}

TEST(StatusItemTint, ColoursBySeverityOnlyWhenEnabled) {
    struct Case {
        AccountState state;
        StatusTint expected;
    };
    const Case cases[] = {
        {account("A", 74.9, 100), StatusTint::none},   {account("A", 75, 100), StatusTint::orange},
        {account("A", 94.9, 100), StatusTint::orange}, {account("A", 95, 100), StatusTint::red},
        {account("A", 500, 100), StatusTint::red},     {account("A", 99, 0), StatusTint::none},
        {account("A", 99), StatusTint::none},          {account("A"), StatusTint::none},
        {needingAction(false), StatusTint::red},       {needingAction(true), StatusTint::none},
    };
    DisplaySettings on;
    on.colorBySeverity = true;
    const DisplaySettings off;
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::tint(c.state), c.expected) << c.state.account.label;
        EXPECT_EQ(StatusItemPresentation::tintIfEnabled(on, c.state), c.expected);
        EXPECT_EQ(StatusItemPresentation::tintIfEnabled(off, c.state), StatusTint::none);
    }
    EXPECT_EQ(StatusItemPresentation::tintIfEnabled(on, std::nullopt), StatusTint::none);
}

TEST(StatusItemTooltip, NamesTheAccountAndThePartsThatApply) {
    AccountState remainingOnly = account("Main", 0);
    remainingOnly.snapshot->remaining = 1200;
    AccountState full = account("Main", 87.6, 100);
    full.snapshot->resetsAt = now.addingTimeInterval(3 * 3600);
    AccountState overdrawn = account("Main", 130, 100);
    AccountState failed = account("Main");
    failed.errorMessage = "Timed out.";
    AccountState bare = account("Main", 5);

    struct Case {
        const char* name;
        AccountState state;
        std::string expected;
    };
    const std::string head = "Main (Acme AI): ";
    const Case cases[] = {
        {"not fetched", account("Main"), head + "not fetched yet"},
        {"failed", failed, head + "Timed out."},
        {"remaining without limit", remainingOnly, head + Formatting::amount(1200, UsageUnit::credits) + " left"},
        {"percent, left and reset", full,
         head + "87% used, " + Formatting::amount(100 - 87.6, UsageUnit::credits) + " left, resets " +
             Formatting::relative(now.addingTimeInterval(3 * 3600), now)},
        {"overdrawn limit leaves 0", overdrawn,
         head + "100% used, " + Formatting::amount(0, UsageUnit::credits) + " left"},
        {"nothing applies", bare, head},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::tooltip(c.state, now), c.expected) << c.name;
    }
}

TEST(StatusItemTooltip, JoinsEveryAccountForTheMergedItem) {
    const AccountState a = account("A"), b = account("B");
    EXPECT_EQ(StatusItemPresentation::tooltip(std::vector<AccountState>{}, now), "");
    EXPECT_EQ(StatusItemPresentation::tooltip({a, b}, now),
              "A (Acme AI): not fetched yet\nB (Acme AI): not fetched yet");
}

} // namespace
} // namespace tw

namespace tw {
namespace {

TEST(StatusImageLayout, PlacesSymbolAndTextOnTheTrayHeight) {
    struct Case {
        const char* name;
        double symbolWidth, symbolHeight;
        std::optional<double> textWidth;
        double capHeight;
        StatusImageLayout expected;
    };
    const Case cases[] = {
        {"symbol alone", 15.6, 15.6, std::nullopt, 8, {16, 3, 18.6, 15}},
        {"symbol and text", 16, 16, 20.2, 8, {40, 3, 19, 15}},
        {"odd symbol rounds the half away", 13, 13, 10, 8.4, {26, 5, 16, 15}},
        {"text alone starts at the edge", 0, 0, 20.5, 8, {24, 11, 0, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusImageLayout::make(c.symbolWidth, c.symbolHeight, c.textWidth, c.capHeight), c.expected)
            << c.name;
    }
}

} // namespace
} // namespace tw
