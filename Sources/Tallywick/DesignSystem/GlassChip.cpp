// Chip painting.
#include "DesignSystem/GlassChip.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/Shapes.hpp"

#include <QPainter>

#include <algorithm>

namespace tw {

// Fills a capsule by taking half the shorter side as the corner radius, so a 60 by 20 chip gets
// radius 10.
void glassChip(QPainter& painter, const QRectF& rect, bool isOn, const QColor& fallback, const QPalette& palette) {
    const QColor fill = isOn ? Appearance::accentColor(palette) : fallback;
    detail::Shapes::fill(painter, rect, std::min(rect.width(), rect.height()) / 2, fill);
}

} // namespace tw
