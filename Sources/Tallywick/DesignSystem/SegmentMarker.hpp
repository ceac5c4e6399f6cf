// Where a segmented control's selection marker stands: it glides between segments with a spring of
// response 0.3 s and damping fraction 1.0, or moves at once under Reduce Motion or when asked.
#pragma once

#include "DesignSystem/Animator.hpp"

#include <QObject>
#include <QRectF>

#include <optional>

class QWidget;

namespace tw::detail {

class SegmentMarker : public QObject {
    Q_OBJECT

public:
    // `owner` is repainted on every step and owns the marker.
    explicit SegmentMarker(QWidget* owner);

    // No frame: no segment is on and nothing is drawn. From nothing the marker appears at once.
    void moveTo(std::optional<QRectF> frame, bool animated = true);
    std::optional<QRectF> frame() const { return current_; }
    Animator& motion() { return motion_; }

private:
    QWidget* owner_;
    std::optional<QRectF> current_;
    std::optional<QRectF> target_;
    Animator motion_;
};

} // namespace tw::detail
