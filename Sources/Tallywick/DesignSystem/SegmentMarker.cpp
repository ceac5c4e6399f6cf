// The marker's glide: its frame is interpolated from where it stood to the new segment.
#include "DesignSystem/SegmentMarker.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QWidget>

namespace tw::detail {
namespace {

QRectF lerp(const QRectF& from, const QRectF& to, double p) {
    auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

} // namespace

SegmentMarker::SegmentMarker(QWidget* owner)
    : QObject(owner)
    , owner_(owner)
    , motion_(this) {}

void SegmentMarker::moveTo(std::optional<QRectF> frame, bool animated) {
    // Compared with the goal rather than with the frame now drawn, so repeating the same request
    // during a glide leaves the running motion alone.
    if (frame == target_) {
        return;
    }
    // A call in mid-glide starts from the frame drawn at that moment, not from the old goal, so
    // the marker changes course without a jump.
    const std::optional<QRectF> from = current_;
    target_ = frame;
    std::optional<Animation> glide;
    if (animated && from && frame) {
        glide = Tokens::Motion::respecting(AccessibilitySettings::reduceMotion(), Animation::spring(0.3, 1.0));
    }
    motion_.run(glide, [this, from, frame](double p) {
        // At p = 1 the goal itself is stored, free of rounding. Without both a start and a goal,
        // every step yields the goal, so an empty optional is never dereferenced.
        current_ = (from && frame && p < 1.0) ? std::optional<QRectF>(lerp(*from, *frame, p)) : frame;
        if (owner_ != nullptr) {
            owner_->update();
        }
    });
}

} // namespace tw::detail
