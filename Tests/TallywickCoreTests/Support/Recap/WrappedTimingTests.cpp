// The recap story's clock: the slide and progress at a time or a video frame, the entrance curve,
// the fade, the counting figure and the progress segments.
#include "Support/Recap/WrappedTiming.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

using Pos = WrappedTiming::Position;

// A slide lasts 3.2 s, so 1.6 is halfway through slide 0, and 9.6 is exactly the start of slide 3.
// Times before the start clamp to the first slide, and times from 22.4 on stay at the end of the
// last.
TEST(WrappedTiming, picksTheSlideAndProgressAtATime) {
    struct Case {
        double time;
        int index;
        double progress;
    } const cases[] = {
        {0, 0, 0},    {-5, 0, 0},   {1.6, 0, 0.5}, {3.2, 1, 0}, {9.6, 3, 0},
        {19.2, 6, 0}, {22.4, 6, 1}, {100, 6, 1},   {6.4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const std::optional<Pos> at = WrappedTiming::at(7, c.time);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->index, c.index);
        EXPECT_NEAR(at->progress, c.progress, 1e-9);
    }
    // Just before the change the old slide is still current, but its text has almost faded out, so
    // the switch does not cut off visible text.
    const std::optional<Pos> justBefore = WrappedTiming::at(7, 3.1999);
    ASSERT_TRUE(justBefore);
    EXPECT_EQ(justBefore->index, 0);
    EXPECT_GT(justBefore->progress, 0.9999);
    EXPECT_LT(WrappedTiming::textOpacity(justBefore->progress), 0.01);
    EXPECT_FALSE(WrappedTiming::at(0, 1.0)) << "no slides, nothing to show";
    // NaN has no slide of its own and falls back to the first.
    EXPECT_EQ(WrappedTiming::at(3, std::nan(""))->index, 0);
}

TEST(WrappedTiming, videoFramesMapToSlidesFromWholeNumbers) {
    // At 30 frames a second a slide has 96 frames, and 7 × 96 = 672.
    EXPECT_EQ(WrappedTiming::frameCount(7), 672);
    EXPECT_EQ(WrappedTiming::frameCount(0), 0);
    EXPECT_EQ(WrappedTiming::atFrame(7, 0), (Pos{0, 0}));
    EXPECT_EQ(WrappedTiming::atFrame(7, 96), (Pos{1, 0}));
    EXPECT_EQ(WrappedTiming::atFrame(7, 288), (Pos{3, 0})) << "288 / 30 / 3.2 falls a hair short of 3 in doubles";
    // 671 = 6 × 96 + 95, the last frame of the video. Progress reaches 1 only at frame 672, one
    // past the end.
    EXPECT_EQ(WrappedTiming::atFrame(7, 671), (Pos{6, 95.0 / 96}));
    EXPECT_EQ(WrappedTiming::atFrame(7, 672), (Pos{6, 1}));
}

// An element rises over 0.16 of the slide after its delay, following 1 - (1 - t)^3. At progress
// 0.3 with delay 0.26, t = 0.04 / 0.16 = 0.25, which gives about 0.578. Before its delay it stays
// at 0.
TEST(WrappedTiming, elementsRiseFromTheirDelayAndFadeAtTheEnd) {
    struct Case {
        double progress;
        double delay;
        double rise;
    } const cases[] = {
        {0, 0, 0},      {0.16, 0, 1},    {0.08, 0, 0.875},
        {0.5, 0.18, 1}, {0.42, 0.26, 1}, {0.3, 0.26, 1 - 0.75 * 0.75 * 0.75},
        {0.1, 0.26, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(WrappedTiming::rise(c.progress, c.delay), c.rise, 1e-12) << c.progress << " " << c.delay;
    }
    EXPECT_EQ(WrappedTiming::textOpacity(0.5), 1);
    EXPECT_NEAR(WrappedTiming::textOpacity(0.93), 1, 1e-12);
    // The fade runs from 0.93 to 1, so 0.965 is its midpoint.
    EXPECT_NEAR(WrappedTiming::textOpacity(0.965), 0.5, 1e-12);
    EXPECT_EQ(WrappedTiming::textOpacity(1), 0);
}

TEST(WrappedTiming, figuresCountUpThroughWholeNumbersUnlessTheyAreMultipliers) {
    using F = WrappedRecap::Format::Kind;
    // The count follows the same cubic curve over the first 0.42 of the slide: 0.1 / 0.42 = 0.238,
    // and 1 - 0.762^3 = 0.558 of 1234.56 is about 688.5, rounded to 689. The cents appear only
    // once the count has finished.
    EXPECT_EQ(WrappedTiming::countingValue(1234.56, 0.1, F::money), 689);
    EXPECT_EQ(WrappedTiming::countingValue(1234.56, 0.3, F::count), 1206);
    EXPECT_EQ(WrappedTiming::countingValue(1234.56, 0.42, F::money), 1234.56);
    EXPECT_EQ(WrappedTiming::countingValue(1234.56, 0, F::money), 0);
    EXPECT_NEAR(WrappedTiming::countingValue(3.5, 0.3, F::multiplier), 3.418, 0.001);
    EXPECT_EQ(WrappedTiming::countingValue(3.5, 0.9, F::multiplier), 3.5);
}

TEST(WrappedTiming, segmentsFillUpToTheCurrentSlide) {
    EXPECT_EQ(WrappedTiming::segmentFill(0, 2, 0.3), 1);
    EXPECT_EQ(WrappedTiming::segmentFill(2, 2, 0.3), 0.3);
    EXPECT_EQ(WrappedTiming::segmentFill(3, 2, 0.3), 0);
}

TEST(WrappedTiming, blobsDriftWithTimeAndTheLoopWraps) {
    const WrappedTiming::Offset first = WrappedTiming::blobOffset(0, 0);
    EXPECT_NEAR(first.x, 0.38 * 360, 1e-9);
    EXPECT_NEAR(first.y, 0, 1e-9);
    // The phase is 2.1 per blob, so blob 2 starts at 4.2. In 1.3 s the x angle gains 0.455 and the
    // y angle 0.351, so the two axes drift at different speeds.
    const WrappedTiming::Offset third = WrappedTiming::blobOffset(2, 1.3);
    EXPECT_NEAR(third.x, std::cos(4.2 + 0.455) * 136.8, 1e-9);
    EXPECT_NEAR(third.y, std::sin(4.2 + 0.351) * 204.8 - 102.4, 1e-9);
    // Two slides last 6.4 s, so 7.0 wraps to 0.6.
    EXPECT_NEAR(WrappedTiming::loopTime(7.0, 2), 0.6, 1e-9);
    EXPECT_EQ(WrappedTiming::loopTime(-3.0, 2), 0) << "a clock that went back shows the start";
}

} // namespace
} // namespace tw
