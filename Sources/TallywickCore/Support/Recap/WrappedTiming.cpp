// The recap story's clock and curves.
#include "Support/Recap/WrappedTiming.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

// Places a story time, a frame number or a running clock on a slide, and turns the progress
// through that slide into opacity, movement and counted figures. at, atFrame and loopTime do the
// placing; the curves take the resulting index and progress. Nothing is stored, so calls may come
// in any order and equal inputs give equal pictures.
std::optional<WrappedTiming::Position> WrappedTiming::at(int count, double time) {
    if (count <= 0) {
        return std::nullopt;
    }
    // The small bias keeps a time that is meant to be a slide boundary (9.6 s = 3 × 3.2 s) from
    // landing a hair before it through binary rounding.
    const double slot = std::isfinite(time) ? std::floor(time / secondsPerSlide + 1e-9) : (time > 0 ? count : 0);
    const int index = static_cast<int>(std::clamp(slot, 0.0, static_cast<double>(count - 1)));
    // The bias above can pick a slide slightly early, which the clamp turns into progress 0. A NaN
    // time passes through the clamp, hence the check below.
    const double progress = std::clamp((time - index * secondsPerSlide) / secondsPerSlide, 0.0, 1.0);
    return Position{index, std::isnan(progress) ? 0.0 : progress};
}

std::optional<WrappedTiming::Position> WrappedTiming::atFrame(int count, int64_t frame) {
    if (count <= 0) {
        return std::nullopt;
    }
    if (frame < 0) {
        return Position{0, 0};
    }
    if (frame >= frameCount(count)) {
        return Position{count - 1, 1};
    }
    // Frame 200 is slide 2 at 8/96; a slide's last frame stops at 95/96.
    return Position{static_cast<int>(frame / framesPerSlide),
                    static_cast<double>(frame % framesPerSlide) / framesPerSlide};
}

int64_t WrappedTiming::frameCount(int count) {
    return count <= 0 ? 0 : static_cast<int64_t>(count) * framesPerSlide;
}

double WrappedTiming::rise(double progress, double delay) {
    const double c = std::clamp((progress - delay) / 0.16, 0.0, 1.0);
    return 1 - (1 - c) * (1 - c) * (1 - c);
}

double WrappedTiming::textOpacity(double progress) {
    // (1 - 0.93) / 0.07 is a hair below 1 in doubles; the end of a slide must be fully transparent.
    if (progress >= 1) {
        return 0;
    }
    return 1 - std::clamp((progress - 0.93) / 0.07, 0.0, 1.0);
}

double WrappedTiming::countingValue(double value, double progress, WrappedRecap::Format::Kind format) {
    // Must equal WrappedSoundtrack::landing, or the bell and the finished figure drift apart.
    if (progress >= 0.42) {
        return value;
    }
    const double c = 1 - std::min(progress / 0.42, 1.0);
    // Eases out cubically: halfway to the landing, 1000 already shows 875.
    const double shown = value * (1 - c * c * c);
    return format == WrappedRecap::Format::Kind::multiplier ? shown : std::round(shown);
}

double WrappedTiming::segmentFill(int segment, int index, double progress) {
    if (segment < index) {
        return 1;
    }
    return segment == index ? std::clamp(progress, 0.0, 1.0) : 0;
}

WrappedTiming::Offset WrappedTiming::blobOffset(int blob, double time) {
    const double i = blob;
    return Offset{std::cos(2.1 * i + 0.35 * time) * 0.38 * canvasWidth,
                  std::sin(2.1 * i + 0.27 * time) * 0.32 * canvasHeight - 0.08 * canvasHeight * i};
}

double WrappedTiming::loopTime(double elapsed, int count) {
    if (count <= 0) {
        return 0;
    }
    const double length = count * secondsPerSlide;
    const double t = std::fmod(std::max(elapsed, 0.0), length);
    // An infinite or NaN clock makes fmod return NaN, which restarts the story at 0.
    return std::isfinite(t) ? t : 0;
}

} // namespace tw
