/*
 * Checks the motion and placement of a rolling figure and of a gliding selection marker, with
 * Reduce Motion forced off and then on. Each scope sets the override before it builds the object
 * under test, so the setting is in force when a change decides between moving and jumping. With
 * motion allowed, a change starts an animation while the figure's value is already the new one.
 * With motion reduced, the same calls land on the end state at once. The tests drive the marker's
 * animation by hand instead of waiting for it.
 */
#include "DesignSystem/RollingDigits.hpp"
#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/SegmentMarker.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/Tokens.hpp"

#include <gtest/gtest.h>

#include <QWidget>

namespace tw {
namespace {

// Pins Reduce Motion for one test and restores the portal's answer afterwards.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { AccessibilitySettings::setReduceMotionOverride(on); }
    ~ReduceMotion() { AccessibilitySettings::setReduceMotionOverride(std::nullopt); }
};

// Equal lengths are compared position by position: from 12.40 to 12.95 the first three characters
// stay and the last two roll. When the length differs, every character rolls, even one that both
// texts share, such as the point in 12.40 and 9.95.
TEST(RollingNumber, rollsOnlyTheCharactersThatChangedInPlace) {
    const struct {
        std::u16string before;
        std::u16string now;
        std::vector<bool> rolling;
    } cases[] = {
        {u"12.40", u"12.95", {false, false, false, true, true}},
        {u"12.40", u"9.95", {true, true, true, true}},
        {u"$1,240", u"$1,240", {false, false, false, false, false, false}},
        {u"", u"7", {true}},
        {u"99", u"100", {true, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::RollingDigits::changed(c.before, c.now), c.rolling);
    }
}

TEST(RollingNumber, rollsAChangedFigureAndChangesAtOnceUnderReduceMotion) {
    {
        ReduceMotion off(false);
        RollingNumber figure(QStringLiteral("12.40"), Tokens::Typography::metric(), Tokens::Colors::primary);
        // Setting the value already shown must not start a roll.
        figure.setValue(QStringLiteral("12.40"));
        EXPECT_FALSE(figure.isRolling());
        figure.setValue(QStringLiteral("9.95"));
        EXPECT_TRUE(figure.isRolling());
        // The value and the accessible name switch at once, while the digits are still rolling, so
        // a screen reader gets the final figure and no in-between state.
        EXPECT_EQ(figure.value(), QStringLiteral("9.95"));
        EXPECT_EQ(figure.accessibleName(), QStringLiteral("9.95"));
    }
    {
        ReduceMotion on(true);
        RollingNumber figure(QStringLiteral("12.40"), Tokens::Typography::metric(), Tokens::Colors::primary);
        figure.setValue(QStringLiteral("12.95"));
        EXPECT_FALSE(figure.isRolling());
        EXPECT_EQ(figure.value(), QStringLiteral("12.95"));
    }
}

TEST(SegmentMarker, glidesBetweenSegmentsAndJumpsUnderReduceMotion) {
    QWidget owner;
    const QRectF first(0, 0, 40, 20);
    const QRectF last(120, 0, 60, 20);
    {
        ReduceMotion off(false);
        detail::SegmentMarker marker(&owner);
        EXPECT_EQ(marker.frame(), std::nullopt);
        marker.moveTo(first);
        // From no selection the marker appears where it belongs, without gliding in.
        EXPECT_EQ(marker.frame(), first);
        EXPECT_FALSE(marker.motion().isRunning());
        marker.moveTo(last);
        ASSERT_TRUE(marker.motion().isRunning());
        // Puts the animation partway by hand, so the checks below do not depend on how fast the
        // test runs.
        marker.motion().seek(0.08);
        ASSERT_TRUE(marker.frame());
        // One capsule on its way: between the two, and as wide as a mix of both.
        EXPECT_GT(marker.frame()->x(), first.x());
        EXPECT_LT(marker.frame()->x(), last.x());
        EXPECT_GT(marker.frame()->width(), first.width());
        EXPECT_LT(marker.frame()->width(), last.width());
        marker.motion().finish();
        EXPECT_EQ(marker.frame(), last);
        // Clearing the selection removes the marker immediately; there is no segment left to glide
        // to.
        marker.moveTo(std::nullopt);
        EXPECT_EQ(marker.frame(), std::nullopt);
    }
    {
        ReduceMotion on(true);
        detail::SegmentMarker marker(&owner);
        marker.moveTo(first);
        marker.moveTo(last);
        EXPECT_FALSE(marker.motion().isRunning());
        EXPECT_EQ(marker.frame(), last);
    }
}

} // namespace
} // namespace tw
