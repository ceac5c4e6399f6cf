/*
 * Checks how a palette and a settings reply become yes-or-no answers. Palettes and replies are
 * built in the tests and passed straight to the functions, so no desktop has to supply them. The
 * reduce-motion override is static state that outlasts a call, which is why the test that sets it
 * also clears it.
 */
#include "AppKit/AccessibilitySettings.hpp"
#include "AppKit/Appearance.hpp"

#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QVariant>

namespace tw {
namespace {

TEST(Appearance, darkWhenTheWindowColourIsDarkerThanMiddleGrey) {
    const struct {
        QColor window;
        bool dark;
    } cases[] = {
        {QColor(0x2a, 0x2a, 0x2d), true},  {QColor(0xf2, 0xf2, 0xf4), false}, {QColor(0x7f, 0x7f, 0x7f), true},
        {QColor(0x81, 0x81, 0x81), false}, {QColor(0x10, 0x20, 0x60), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.name().toStdString());
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        EXPECT_EQ(Appearance::isDark(palette), c.dark);
    }
}

// The answer is the reply's Boolean inverted: false gives true. One variant layer, two layers or a
// bare Boolean read alike, while the string "false" and an invalid variant give no answer rather
// than a guess.
TEST(AccessibilitySettings, readsReduceMotionFromThePortalReplyHoweverItIsWrapped) {
    const QVariant off = QVariant::fromValue(QDBusVariant(QVariant(false)));
    const QVariant on = QVariant::fromValue(QDBusVariant(QVariant(true)));
    EXPECT_EQ(AccessibilitySettings::reduceMotionFromReply(off), std::optional<bool>(true));
    EXPECT_EQ(AccessibilitySettings::reduceMotionFromReply(QVariant::fromValue(QDBusVariant(on))),
              std::optional<bool>(false));
    EXPECT_EQ(AccessibilitySettings::reduceMotionFromReply(QVariant(true)), std::optional<bool>(false));
    EXPECT_EQ(AccessibilitySettings::reduceMotionFromReply(QVariant(QStringLiteral("false"))), std::nullopt);
    EXPECT_EQ(AccessibilitySettings::reduceMotionFromReply(QVariant()), std::nullopt);
}

TEST(AccessibilitySettings, isOffWithoutAPortalAndFollowsAnOverride) {
    // The tests run without a session bus.
    AccessibilitySettings::setReduceMotionOverride(std::nullopt);
    EXPECT_FALSE(AccessibilitySettings::reduceMotion());
    AccessibilitySettings::setReduceMotionOverride(true);
    EXPECT_TRUE(AccessibilitySettings::reduceMotion());
    // Clearing the override brings back the answer from before it, and keeps true from leaking
    // into later tests in this process.
    AccessibilitySettings::setReduceMotionOverride(std::nullopt);
    EXPECT_FALSE(AccessibilitySettings::reduceMotion());
    EXPECT_FALSE(AccessibilitySettings::reduceTransparency());
}

} // namespace
} // namespace tw
