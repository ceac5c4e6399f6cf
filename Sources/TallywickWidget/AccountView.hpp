// The Account widget's face: one account's main figure with its caption, recent days as bars, its
// usage meter and projection, in the large size its window's metrics, and a line when the account
// is not up to date.
#pragma once

#include "Support/Widget/SnapshotEntry.hpp"
#include "Support/Widget/WidgetKind.hpp"
#include "WidgetCanvas.hpp"

namespace tw {

struct AccountView {
    static void draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry, WidgetFamily family);
    static void content(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry,
                        const WidgetSnapshot::Account& account, WidgetFamily family);
    // The first nine metrics under a faint divider; returns the height used (0 without metrics).
    static double breakdown(WidgetCanvas& canvas, const QRectF& box, const WidgetSnapshot::Account& account);
};

} // namespace tw
