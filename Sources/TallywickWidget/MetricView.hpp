// The Metric widget's face: one figure of an account as a single large number.
#pragma once

#include "Support/Widget/SnapshotEntry.hpp"
#include "WidgetCanvas.hpp"

namespace tw {

struct MetricView {
    static void draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry);
};

} // namespace tw
