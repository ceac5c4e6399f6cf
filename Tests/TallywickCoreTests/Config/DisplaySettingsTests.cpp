// Display settings: status-item styles, merged icons and their JSON form.
#include "Config/DisplaySettings.hpp"

#include "Support/ConfigJSON.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using Style = DisplaySettings::StatusItemStyle;
using Icon = DisplaySettings::MergedIcon;

// Comparing with a std::array fixes the order and the number of choices, so adding, dropping or
// moving one fails here. A raw text has to match exactly: case and surrounding spaces count.
TEST(DisplaySettings, choicesReadTheirRawTextsExactly) {
    EXPECT_EQ(allCases<Style>(), (std::array{Style::percentage, Style::remaining, Style::bar, Style::iconOnly}));
    EXPECT_EQ(allCases<Icon>(), (std::array{Icon::leader, Icon::app, Icon::severity, Icon::none}));
    EXPECT_EQ(fromRaw<Style>("iconOnly"), Style::iconOnly);
    EXPECT_EQ(fromRaw<Icon>("none"), Icon::none);
    // Each text goes to both types. "Leader" misses by its first letter, " leader" by one space,
    // and "icononly" by a single capital.
    for (const char* text : {"Leader", "LEADER", " leader", "icononly", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRaw<Icon>(text), std::nullopt);
        EXPECT_EQ(fromRaw<Style>(text), std::nullopt);
    }
    EXPECT_EQ(DisplaySettings::title(Style::bar), "Mini bar");
    EXPECT_EQ(DisplaySettings::title(Icon::app), "Always Tallywick's own");
    EXPECT_EQ(DisplaySettings::detail(Icon::none), "The narrowest option, for a crowded tray.");
}

// A null is treated like an absent key, even for the keys that reject a value of the wrong type,
// so an object full of nulls equals a default-built one.
TEST(DisplaySettings, emptyObjectAndNullsGiveTheDefaults) {
    EXPECT_EQ(test::decodedConfigJSON<DisplaySettings>("{}"), DisplaySettings{});
    EXPECT_EQ(test::decodedConfigJSON<DisplaySettings>(
                  R"({"mergeIcons": null, "mergedIcon": null, "statusItemStyle": null, "refreshInterval": null,
                      "spendWindow": null, "colorBySeverity": null})"),
              DisplaySettings{});
    const DisplaySettings defaults;
    EXPECT_EQ(defaults.spendWindow, SpendWindow::rolling(30));
    EXPECT_EQ(defaults.refreshInterval, 600);
    EXPECT_EQ(defaults.staleAfter, 900);
}

// A bad value under one of these two keys costs only that key. The window's own decoder throws for
// an array or a numeric kind, as its tests show, so it is the settings decoder that turns the
// error into the default. Every row also checks the key it leaves out.
TEST(DisplaySettings, mergedIconAndSpendWindowFallBackInsteadOfFailing) {
    const struct {
        const char* json;
        Icon icon;
        SpendWindow window;
    } cases[] = {
        {R"({"mergedIcon": "severity"})", Icon::severity, SpendWindow::month()},
        {R"({"mergedIcon": "Severity"})", Icon::leader, SpendWindow::month()},
        {R"({"mergedIcon": 3})", Icon::leader, SpendWindow::month()},
        {R"({"mergedIcon": {"app": true}})", Icon::leader, SpendWindow::month()},
        {R"({"spendWindow": 14})", Icon::leader, SpendWindow::rolling(14)},
        {R"({"spendWindow": {"kind": "rolling", "days": 7}})", Icon::leader, SpendWindow::week()},
        {R"({"spendWindow": "weekly"})", Icon::leader, SpendWindow::month()},
        {R"({"spendWindow": {"kind": 5}})", Icon::leader, SpendWindow::month()},
        {R"({"spendWindow": {"kind": "fixed", "from": "soon", "to": "later"}})", Icon::leader, SpendWindow::month()},
        {R"({"mergedIcon": false, "spendWindow": [7], "showLabels": true})", Icon::leader, SpendWindow::month()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Decoding must not throw for any row. {"days": 7} inside a rolling window equals week()
        // because windows compare by their stored count.
        const auto settings = test::decodedConfigJSON<DisplaySettings>(c.json);
        EXPECT_EQ(settings.mergedIcon, c.icon);
        EXPECT_EQ(settings.spendWindow, c.window);
    }
    // The lenient keys leave their neighbours alone.
    EXPECT_TRUE(test::decodedConfigJSON<DisplaySettings>(R"({"mergedIcon": false, "showLabels": true})").showLabels);
}

// The expected text is the kind of error followed by the key. "huge" has the right JSON type but
// is no known style, so it is dataCorrupted, while 1 is a typeMismatch. Nothing is coerced: 0 is
// not false and "600" is not a number.
TEST(DisplaySettings, everyOtherKeyIsStrict) {
    const struct {
        const char* json;
        const char* failure;
    } cases[] = {
        {R"({"statusItemStyle": "huge"})", "dataCorrupted statusItemStyle"},
        {R"({"statusItemStyle": 1})", "typeMismatch statusItemStyle"},
        {R"({"mergeIcons": "true"})", "typeMismatch mergeIcons"},
        {R"({"mergedShowsCount": 0})", "typeMismatch mergedShowsCount"},
        {R"({"showLabels": []})", "typeMismatch showLabels"},
        {R"({"relativeResetTimes": "no"})", "typeMismatch relativeResetTimes"},
        {R"({"refreshInterval": "600"})", "typeMismatch refreshInterval"},
        {R"({"staleAfter": true})", "typeMismatch staleAfter"},
        {R"({"colorBySeverity": {}})", "typeMismatch colorBySeverity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(test::decodingFailure<DisplaySettings>(c.json), c.failure);
    }
}

// One half pins the written text, the other shows that what is written can be read back.
TEST(DisplaySettings, roundTripsEveryField) {
    EXPECT_EQ(test::encodedConfigJSON(DisplaySettings{}),
              R"({"colorBySeverity":false,"mergeIcons":false,"mergedIcon":"leader","mergedShowsCount":true,)"
              R"("refreshInterval":600,"relativeResetTimes":true,"showLabels":false,)"
              R"("spendWindow":{"days":30,"kind":"rolling"},"staleAfter":900,"statusItemStyle":"percentage"})");

    const DisplaySettings changed{true,  Icon::none, false, Style::iconOnly,        true, false,
                                  300.5, -1,         true,  SpendWindow::rolling(7)};
    // Each value in `changed` differs from its default, so a field forgotten by the encoder or the
    // decoder would come back as the default and fail. 300.5 and -1 also show that intervals are
    // neither rounded nor clamped.
    EXPECT_EQ(test::decodedConfigJSON<DisplaySettings>(test::encodedConfigJSON(changed)), changed);
}

} // namespace
} // namespace tw
