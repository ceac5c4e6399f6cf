/*
 * Checks the shared design values: the popover's height, colours, motion, font sizes and the width
 * of figures. The height rule is tested first as plain arithmetic in TokenRules, then Tokens is
 * compared with that rule fed from the real screen, so a running QGuiApplication with a screen is
 * needed. Colours that depend on light or dark take a palette as an argument, which lets the tests
 * try both without touching the application's own.
 */
#include "DesignSystem/TokenRules.hpp"
#include "DesignSystem/Tokens.hpp"

#include "DesignSystem/MonospacedDigits.hpp"
#include "TallywickTests/Palettes.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tw {
namespace {

// The height is the visible height less 270, held between 260 and 760: 1000 gives 730, 500 would
// give 230 and is raised to 260, 1200 would give 930 and is cut to 760. No screen and a NaN height
// both give 630, the same as a screen of 900.
TEST(Tokens, popoverMaxHeightFollowsTheScreenWithinItsLimits) {
    const struct {
        std::optional<double> visible;
        double expected;
    } cases[] = {
        {1000, 730}, {500, 260}, {1200, 760}, {1030, 760}, {529, 260}, {std::nullopt, 630}, {std::nan(""), 630},
    };
    for (const auto& c : cases) {
        // An empty optional cannot be read, so the case without a screen is traced as -1.
        SCOPED_TRACE(c.visible ? *c.visible : -1);
        EXPECT_EQ(detail::TokenRules::popoverMaxHeight(c.visible), c.expected);
    }
}

TEST(Tokens, popoverMaxHeightAsksTheScreenOnEveryCall) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // This has to stop the test, because the next statement dereferences the screen.
    ASSERT_NE(screen, nullptr);
    // The expected value is computed from the same screen, as its size differs between machines
    // and no fixed number would hold.
    EXPECT_EQ(Tokens::Size::popoverMaxHeight(),
              detail::TokenRules::popoverMaxHeight(screen->availableGeometry().height()));
}

TEST(Tokens, providerColourReadsRedGreenBlueAndIgnoresTheTopByte) {
    const struct {
        uint32_t hex;
        QColor expected;
    } cases[] = {
        {0x000000, QColor(0, 0, 0)},          {0xFFFFFF, QColor(255, 255, 255)},
        {0x6C5CE7, QColor(0x6C, 0x5C, 0xE7)}, {0xFF6C5CE7, QColor(0x6C, 0x5C, 0xE7)},
        {0x01000000, QColor(0, 0, 0)},        {0x00FF00, QColor(0, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const QColor colour = Tokens::Colors::provider(c.hex);
        EXPECT_EQ(colour.rgb(), c.expected.rgb());
        // QColor::rgb() reports full alpha whatever the colour holds, so opacity needs its own
        // check. 0x01000000 would show a top byte wrongly read as alpha: it must come out as
        // opaque black, not nearly transparent.
        EXPECT_EQ(colour.alpha(), 255);
    }
}

TEST(Tokens, severityColoursAreTheAccentAnAmberAndTheErrorRed) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        const QPalette p = test::palette(dark);
        EXPECT_EQ(Tokens::Colors::severity(UsageSeverityToken::neutral, p), p.color(QPalette::Highlight));
        EXPECT_EQ(Tokens::Colors::severity(UsageSeverityToken::critical, p), Tokens::Colors::error());
        const QColor amber = Tokens::Colors::severity(UsageSeverityToken::warning, p);
        // Rounding a channel to one of 255 steps can move it by about 0.002, so 0.003 allows for
        // that and still rejects a neighbouring shade. The amber is the same in light and dark.
        EXPECT_NEAR(amber.redF(), 0.85, 0.003);
        EXPECT_NEAR(amber.greenF(), 0.58, 0.003);
        EXPECT_NEAR(amber.blueF(), 0.10, 0.003);
    }
    // The accent is whatever the palette says, never a fixed colour.
    QPalette custom = test::palette(false);
    // Without a group argument setColor changes the role in every colour group, so the lookup
    // finds this colour whichever group is current.
    custom.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(Tokens::Colors::severity(UsageSeverityToken::neutral, custom), QColor(0x12, 0x34, 0x56));
}

TEST(Tokens, viewsPickTheTokenOfTheirSeverity) {
    EXPECT_EQ(detail::tokenFor(UsageSeverity::neutral), UsageSeverityToken::neutral);
    EXPECT_EQ(detail::tokenFor(UsageSeverity::warning), UsageSeverityToken::warning);
    EXPECT_EQ(detail::tokenFor(UsageSeverity::critical), UsageSeverityToken::critical);
}

TEST(Tokens, segmentSelectionFollowsTheAppearanceOfThePaletteItIsDrawnWith) {
    // In the dark the selection is white at 18 percent opacity, so the background shows through;
    // in the light it is solid white.
    EXPECT_EQ(Tokens::Colors::segmentSelection(test::palette(true)), QColor::fromRgbF(1, 1, 1, 0.18f));
    EXPECT_EQ(Tokens::Colors::segmentSelection(test::palette(false)), QColor(255, 255, 255, 255));
}

TEST(Tokens, respectingDropsTheAnimationOnlyUnderReduceMotion) {
    // Reduced motion yields no animation at all rather than a very short one, so callers must
    // handle the empty optional.
    EXPECT_EQ(Tokens::Motion::respecting(true, Tokens::Motion::barChange()), std::nullopt);
    const auto kept = Tokens::Motion::respecting(false, Tokens::Motion::barChange());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->curve, Animation::Curve::easeOut);
    EXPECT_EQ(kept->settlingTime(), 0.25);
}

TEST(Tokens, fontsAreSizedInPixels) {
    // Point sizes would grow with the screen's dots per inch; the design's sizes are pixels.
    const struct {
        const QFont& font;
        int pixels;
    } cases[] = {
        {Tokens::Typography::caption(), 11},    {Tokens::Typography::captionStrong(), 11},
        {Tokens::Typography::body(), 12},       {Tokens::Typography::title(), 13},
        {Tokens::Typography::metric(), 13},     {Tokens::Typography::metricLarge(), 17},
        {Tokens::Typography::statusItem(), 11},
    };
    for (const auto& c : cases) {
        // pixelSize() is -1 for a font whose size was set in points, so such a font fails here
        // whatever its size.
        EXPECT_EQ(c.font.pixelSize(), c.pixels);
    }
}

TEST(MonospacedDigits, figuresOfTheSameLengthHaveTheSameWidth) {
    for (const QFont& font :
         {Tokens::Typography::metric(), Tokens::Typography::metricLarge(), Tokens::Typography::statusItem()}) {
        // In many fonts a 1 is narrower than an 8, which would make a changing amount shift its
        // surroundings. Ones, eights and mixed digits must therefore measure alike.
        const double ones = detail::MonospacedDigits::width(font, QStringLiteral("$111.11"));
        EXPECT_DOUBLE_EQ(ones, detail::MonospacedDigits::width(font, QStringLiteral("$888.88")));
        EXPECT_DOUBLE_EQ(ones, detail::MonospacedDigits::width(font, QStringLiteral("$407.29")));
        // One digit fewer must still be narrower, which rules out a width that ignores the text.
        EXPECT_LT(detail::MonospacedDigits::width(font, QStringLiteral("$11.11")), ones);
    }
}

} // namespace
} // namespace tw
