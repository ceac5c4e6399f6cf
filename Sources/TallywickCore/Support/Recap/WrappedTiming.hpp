// Every moving quantity of the recap story as a pure function of the story time: which slide is on
// screen and how far through it, the entrance curve of the text block, its fade at the end of a
// slide, the counting figure, the progress segments and the drifting background blobs. The window
// and the video draw identical pictures because both ask these functions.
#pragma once

#include "Support/Recap/WrappedRecap.hpp"

#include <cstdint>
#include <optional>

namespace tw {

struct WrappedTiming {
    static constexpr double secondsPerSlide = 3.2;
    static constexpr int framesPerSecond = 30;
    static constexpr int framesPerSlide = 96; // 3.2 s at 30 frames a second
    static constexpr double canvasWidth = 360;
    static constexpr double canvasHeight = 640;

    struct Position {
        int index = 0;
        double progress = 0;
        bool operator==(const Position&) const = default;
    };

    // The slide at `time` seconds, clamped to the story: before 0 the first slide at progress 0,
    // past the end the last slide at progress 1. Absent for no slides.
    static std::optional<Position> at(int count, double time);
    // The slide of video frame `frame`, from whole numbers, so a slide's first frame never shows the
    // previous slide's last moment.
    static std::optional<Position> atFrame(int count, int64_t frame);
    static int64_t frameCount(int count);

    // The entrance of an element delayed by `delay` (in progress units): 0 before, 1 from delay + 0.16.
    static double rise(double progress, double delay);
    // Opacity of a slide's text block: it fades out over the last 7 % of the slide.
    static double textOpacity(double progress);
    // The number a counting figure shows at `progress`: whole numbers while it counts (fractions for
    // a multiplier), exactly `value` from the landing on.
    static double countingValue(double value, double progress, WrappedRecap::Format::Kind format);
    // How much of progress segment `segment` is filled when slide `index` is at `progress`.
    static double segmentFill(int segment, int index, double progress);

    struct Offset {
        double x = 0;
        double y = 0;
    };
    // The offset of background blob `blob` from the canvas centre at `time` (y grows downwards).
    static Offset blobOffset(int blob, double time);
    // The story time of the window's clock after `elapsed` seconds: it loops over the whole story.
    static double loopTime(double elapsed, int count);
};

} // namespace tw
