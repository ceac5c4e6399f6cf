// The shapes every view draws with: rounded rectangles whose radius never exceeds half the shorter
// side (so a large radius gives a capsule, not elliptical corners), capsules, and inner strokes
// that lie wholly inside the shape's edge.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tw::detail {

struct Shapes {
    // The radius actually drawn for `radius` on `rect`.
    static double effectiveRadius(const QRectF& rect, double radius);
    static QPainterPath rounded(const QRectF& rect, double radius);
    static QPainterPath capsule(const QRectF& rect);
    // A stroke of `width` inside the edge of the rounded rectangle `rect`, `radius`.
    static void innerStroke(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color);
    static void fill(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
};

} // namespace tw::detail
