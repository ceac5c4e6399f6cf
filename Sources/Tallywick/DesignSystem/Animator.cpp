// The timeline runs linearly in seconds; the curve itself comes from Animation::progress.
#include "DesignSystem/Animator.hpp"

#include <algorithm>
#include <cmath>

namespace tw::detail {

// Feeds a step function from a timeline whose value is the elapsed seconds. Each value change
// passes through apply(), which turns seconds into progress, and the natural end adds a last step
// of exactly 1. Stopping mid-way emits no finished signal, so run() can replace a motion silently,
// while finish() has to make the last step itself.
Animator::Animator(QObject* parent)
    : QObject(parent) {
    timeline_.setEasingCurve(QEasingCurve::Linear);
    connect(&timeline_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { apply(value.toDouble()); });
    connect(&timeline_, &QAbstractAnimation::finished, this, [this] {
        if (step_) {
            step_(1.0);
        }
    });
}

void Animator::run(const std::optional<Animation>& animation, std::function<void(double)> step) {
    timeline_.stop();
    step_ = std::move(step);
    const double length = animation ? animation->settlingTime() : 0.0;
    // Written as a negation so that a NaN length also jumps straight to the end.
    if (!animation || !(length > 0)) {
        if (step_) {
            step_(1.0);
        }
        return;
    }
    animation_ = *animation;
    timeline_.setStartValue(0.0);
    timeline_.setEndValue(length);
    // Rounded up so a tiny positive length still gets a duration: 0.0004 s becomes 1 ms, not 0.
    timeline_.setDuration(static_cast<int>(std::ceil(length * 1000)));
    if (step_) {
        step_(0.0);
    }
    timeline_.start();
}

bool Animator::isRunning() const {
    // A motion held mid-way by seek() has not finished either.
    return timeline_.state() != QAbstractAnimation::Stopped;
}

void Animator::finish() {
    if (isRunning()) {
        timeline_.stop();
        if (step_) {
            step_(1.0);
        }
    }
}

void Animator::seek(double seconds) {
    if (isRunning()) {
        timeline_.pause();
        timeline_.setCurrentTime(static_cast<int>(std::lround(std::clamp(seconds, 0.0, 60.0) * 1000)));
    }
}

void Animator::apply(double seconds) {
    if (step_) {
        step_(animation_.progress(seconds));
    }
}

} // namespace tw::detail
