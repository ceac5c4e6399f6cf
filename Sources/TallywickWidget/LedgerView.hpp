// The Ledger widget's face: money in against money out over the snapshot's window, per currency,
// optionally for one tag, with three weeks of bars for both sides in the medium size.
#pragma once

#include "Support/Widget/SnapshotEntry.hpp"
#include "Support/Widget/WidgetKind.hpp"
#include "WidgetCanvas.hpp"

namespace tw {

struct LedgerView {
    static void draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry, WidgetFamily family);
};

} // namespace tw
