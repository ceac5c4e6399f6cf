// Shape helpers.
#include "DesignSystem/Shapes.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tw::detail {

// A 100 by 20 rectangle with radius 50 gives 10. The outer max turns a negative radius or a
// negative side into 0, which draws square corners.
double Shapes::effectiveRadius(const QRectF& rect, double radius) {
    return std::max(0.0, std::min({radius, rect.width() / 2, rect.height() / 2}));
}

QPainterPath Shapes::rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = effectiveRadius(rect, radius);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath Shapes::capsule(const QRectF& rect) {
    return rounded(rect, std::min(rect.width(), rect.height()) / 2);
}

void Shapes::innerStroke(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color) {
    // A pen paints half its width on either side of the path, so moving the path in by that half
    // puts the stroke's outer edge exactly on the edge of `rect`.
    const double inset = width / 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    if (inner.width() <= 0 || inner.height() <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The radius is capped on the outer rectangle first and then reduced by the inset, which keeps
    // both curves concentric: radius 12 with a 0.5 stroke follows a path of radius 11.75.
    painter.drawPath(rounded(inner, std::max(0.0, effectiveRadius(rect, radius) - inset)));
    painter.restore();
}

void Shapes::fill(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(rounded(rect, radius));
    painter.restore();
}

} // namespace tw::detail
