// The one marker of the selected segment of every segmented control: a small raised capsule behind
// the chosen segment (fill, a 0.5 px white inner edge at 0.08, a soft shadow) that glides to the next
// segment when the choice changes. The owning control keeps a SegmentMarker and paints the marker
// where that says.
#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

namespace tw {

struct SegmentSelection {
    // Paints the marker filling `frame`.
    static void paint(QPainter& painter, const QRectF& frame, const QPalette& palette);
};

} // namespace tw
