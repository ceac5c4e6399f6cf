// A motion as the design names it (an ease-out curve of a duration, or a spring of a response and a
// damping fraction), with the progress it has made after a given time. Qt-free, so the curves can be
// checked without a display; Animator plays one on a widget.
#pragma once

namespace tw {

struct Animation {
    enum class Curve { easeOut, spring };

    Curve curve = Curve::easeOut;
    // Seconds, for the ease-out curve.
    double duration = 0;
    // Seconds for one undamped swing, and the share of critical damping (1 never overshoots).
    double response = 0;
    double dampingFraction = 1;
    double blendDuration = 0;

    static Animation easeOut(double duration);
    static Animation spring(double response, double dampingFraction, double blendDuration = 0);

    // Seconds until the motion is over: the duration of a curve, or the time from which a spring
    // stays within a thousandth of its target.
    double settlingTime() const;
    // The share of the way from start to end after `seconds`: 0 at the start and exactly 1 from
    // settlingTime() on; an under-damped spring passes 1 on the way.
    double progress(double seconds) const;

    bool operator==(const Animation&) const = default;
};

} // namespace tw
