// The ground of a small chip such as the spend-window pill: a capsule filled with the accent colour
// when the chip is on and with the given fallback colour when it is off. This system has no glass
// material, so the chip always takes that plain fill, also under the screenshot automation.
#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace tw {

// Paints the chip's capsule filling `rect`.
void glassChip(QPainter& painter, const QRectF& rect, bool isOn, const QColor& fallback, const QPalette& palette);

} // namespace tw
