/*
 * Pins down how progress turns elapsed seconds into a share of the way to the target, for an
 * ease-out curve and for springs: how each one moves, and that it ends on exactly 1.
 */
#include "DesignSystem/Animation.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

TEST(Animation, easeOutStartsFastAndLandsExactlyAtItsDuration) {
    const Animation a = Animation::easeOut(0.25);
    EXPECT_EQ(a.progress(0), 0);
    EXPECT_EQ(a.progress(0.25), 1);
    EXPECT_EQ(a.progress(1), 1);
    // The curve (0, 0, 0.58, 1) covers more than half the way in the first half of the time.
    EXPECT_GT(a.progress(0.125), 0.6);
    EXPECT_LT(a.progress(0.125), 0.75);
    double last = 0;
    for (int i = 1; i <= 25; ++i) {
        const double p = a.progress(i * 0.01);
        EXPECT_GE(p, last);
        last = p;
    }
}

TEST(Animation, springsSettleOnTheirTargetAndOnlyUnderDampedOnesOvershoot) {
    const struct {
        double response;
        double damping;
        bool overshoots;
    } cases[] = {{0.3, 1.0, false}, {0.3, 0.85, true}, {0.22, 0.85, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damping);
        const Animation a = Animation::spring(c.response, c.damping);
        const double end = a.settlingTime();
        EXPECT_GT(end, c.response / 2);
        EXPECT_LT(end, 2.0);
        EXPECT_EQ(a.progress(end), 1.0);
        double peak = 0;
        for (double t = 0; t < end; t += 0.002) {
            peak = std::max(peak, a.progress(t));
        }
        EXPECT_EQ(peak > 1.0, c.overshoots);
        EXPECT_LT(peak, 1.05);
        // Just before the end the spring must already be within 0.002 of its target, so the step
        // to exactly 1 at settlingTime does not show as a jump.
        EXPECT_NEAR(a.progress(end * 0.999), 1.0, 0.002);
    }
}

TEST(Animation, aBrokenClockNeverLeavesAViewHalfWay) {
    const Animation a = Animation::spring(0.3, 0.85);
    EXPECT_EQ(a.progress(std::nan("")), 1.0);
    EXPECT_EQ(a.progress(-1), 0.0);
    // A duration of zero counts as finished at once; dividing 0 elapsed by 0 would give NaN
    // instead.
    EXPECT_EQ(Animation::easeOut(0).progress(0), 1.0);
}

} // namespace
} // namespace tw
