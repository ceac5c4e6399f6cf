// The Balances widget's face: the cost accounts closest to running out, each with its amount left
// or share used and a meter.
#pragma once

#include "Support/Widget/SnapshotEntry.hpp"
#include "Support/Widget/WidgetKind.hpp"
#include "WidgetCanvas.hpp"

namespace tw {

struct BalancesView {
    static void draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry, WidgetFamily family);
    // One row; returns its height.
    static double row(WidgetCanvas& canvas, const QRectF& box, const WidgetSnapshot::Account& account,
                      WidgetFamily family);
};

} // namespace tw
