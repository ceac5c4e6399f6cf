// The Trend widget's face: one figure of an account charted by day, with its average as a dashed rule.
#pragma once

#include "Support/Widget/SnapshotEntry.hpp"
#include "WidgetCanvas.hpp"

namespace tw {

struct TrendView {
    static void draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry);
    static void content(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry,
                        const WidgetSnapshot::Account& account);
    // The bars, the average rule, the grid and the date labels of `series` inside `box`.
    static void chart(WidgetCanvas& canvas, const QRectF& box, const std::vector<DailySpend>& series,
                      const QColor& accent);
};

} // namespace tw
