/*
 * Checks the usage bar in two layers. UsageBarLayout turns a percentage into a fill width and a
 * spoken sentence from numbers alone; the widget is then tested for how it moves, names itself and
 * paints. Its animation is driven by seek and finish instead of the clock, and painting goes to an
 * image, so neither waiting nor a visible window is needed.
 */
#include "DesignSystem/UsageBar.hpp"
#include "DesignSystem/UsageBarLayout.hpp"

#include "AppKit/Appearance.hpp"
#include "TallywickTests/Palettes.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

namespace tw {
namespace {

using detail::UsageBarLayout;

// On a track of 200, 3.5 percent gives 7, while 2 percent would give 4 and is raised to the bar's
// height of 6. NaN counts as empty and positive infinity as full.
TEST(UsageBar, fillWidthIsTheShareOfTheTrackNeverBelowTheBarHeight) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double percent;
        double expected;
    } cases[] = {
        {0, 6}, {50, 100}, {100, 200},    {150, 200},        {-5, 6},    {2, 6},
        {3, 6}, {3.5, 7},  {99.9, 199.8}, {std::nan(""), 6}, {inf, 200}, {-inf, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_DOUBLE_EQ(UsageBarLayout::fillWidth(c.percent, 200, 6), c.expected);
    }
    // A track narrower than the bar is high still shows the circle.
    EXPECT_DOUBLE_EQ(UsageBarLayout::fillWidth(50, 4, 6), 6);
}

// Converting NaN or 1e300 straight to an integer is undefined in C++, so the layout has to settle
// both first: NaN reads as 0 and 1e300 as the largest signed 64-bit number. -0.5 must not read as
// "-0".
TEST(UsageBar, speaksThePercentCutTowardZeroOrThatThereIsNoLimit) {
    const struct {
        std::optional<double> percent;
        const char* spoken;
    } cases[] = {
        {42.9, "42 percent used"},
        {150, "150 percent used"},
        {0, "0 percent used"},
        {-0.5, "0 percent used"},
        {-3.7, "-3 percent used"},
        {std::nullopt, "no limit reported"},
        {std::nan(""), "0 percent used"},
        {1e300, "9223372036854775807 percent used"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UsageBarLayout::accessibleLabel(c.percent), c.spoken);
    }
}

TEST(UsageBar, glidesToANewPercentAndRecoloursAtOnce) {
    UsageBar bar(40, UsageSeverity::neutral);
    bar.resize(200, bar.sizeHint().height());
    EXPECT_DOUBLE_EQ(bar.displayedFillWidth(), 80);
    bar.setPercent(80);
    ASSERT_TRUE(bar.motion().isRunning());
    // The glide starts from the width on show, 40 percent of 200, so nothing jumps when the new
    // percentage arrives.
    EXPECT_DOUBLE_EQ(bar.displayedFillWidth(), 80);
    bar.motion().seek(0.1);
    EXPECT_GT(bar.displayedFillWidth(), 80);
    EXPECT_LT(bar.displayedFillWidth(), 160);
    bar.motion().finish();
    EXPECT_DOUBLE_EQ(bar.displayedFillWidth(), 160);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("80 percent used"));

    bar.setSeverity(UsageSeverity::critical);
    EXPECT_FALSE(bar.motion().isRunning());
}

TEST(UsageBar, withoutALimitDrawsNoFillAndStaysTallEnoughForItsWords) {
    UsageBar bar(std::nullopt, UsageSeverity::critical);
    // No limit differs from 0 percent, which would still show a fill of 6.
    EXPECT_EQ(bar.displayedFillWidth(), 0);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("no limit reported"));
    EXPECT_GT(bar.sizeHint().height(), 6);

    bar.setPalette(test::palette(false));
    bar.resize(200, bar.sizeHint().height());
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this the pixel check could trip over
    // leftover data.
    image.fill(Qt::white);
    bar.render(&image);
    // No pixel takes the severity's red: the fill is absent.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ASSERT_FALSE(c.red() > 150 && c.green() < 100) << x << "," << y;
        }
    }
}

} // namespace
} // namespace tw
