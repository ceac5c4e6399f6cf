// The two motion curves: the cubic Bézier ease-out (0, 0, 0.58, 1) and a damped harmonic spring
// whose natural frequency is 2π / response.
#include "DesignSystem/Animation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {
namespace {

constexpr double settleTolerance = 0.001;

double clampedDamping(double dampingFraction) {
    // Over-damped springs are not used by the design; they move like a critically damped one.
    return std::clamp(std::isfinite(dampingFraction) ? dampingFraction : 1.0, 0.05, 1.0);
}

double omega(double response) {
    return 2 * std::numbers::pi / std::max(response, 0.001);
}

// The largest distance from the target the spring can still have after `t` seconds.
double springEnvelope(double t, double response, double dampingFraction) {
    const double w = omega(response);
    const double zeta = clampedDamping(dampingFraction);
    if (zeta >= 1.0) {
        return (1 + w * t) * std::exp(-w * t);
    }
    const double wd = w * std::sqrt(1 - zeta * zeta);
    return std::exp(-zeta * w * t) * std::sqrt(1 + (zeta * w / wd) * (zeta * w / wd));
}

double bezier(double s, double p1, double p2) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double easeOut(double x) {
    // Find the curve parameter whose x is `x` (x grows with s), then read its y.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (bezier(mid, 0.0, 0.58) < x ? low : high) = mid;
    }
    return bezier((low + high) / 2, 0.0, 1.0);
}

} // namespace

Animation Animation::easeOut(double duration) {
    Animation a;
    a.curve = Curve::easeOut;
    a.duration = duration;
    return a;
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
    Animation a;
    a.curve = Curve::spring;
    a.response = response;
    a.dampingFraction = dampingFraction;
    a.blendDuration = blendDuration;
    return a;
}

double Animation::settlingTime() const {
    if (curve == Curve::easeOut) {
        return std::max(duration, 0.0);
    }
    double t = 0;
    while (t < 10 && springEnvelope(t, response, dampingFraction) > settleTolerance) {
        t += 0.001;
    }
    return t;
}

double Animation::progress(double seconds) const {
    const double end = settlingTime();
    if (!(seconds < end)) {
        return 1.0; // also for NaN: a broken clock must not leave a view half-way
    }
    if (seconds <= 0) {
        return 0.0;
    }
    if (curve == Curve::easeOut) {
        return tw::easeOut(seconds / end);
    }
    const double w = omega(response);
    const double zeta = clampedDamping(dampingFraction);
    if (zeta >= 1.0) {
        return 1 - (1 + w * seconds) * std::exp(-w * seconds);
    }
    const double wd = w * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * w * seconds) * (std::cos(wd * seconds) + zeta * w / wd * std::sin(wd * seconds));
}

} // namespace tw
