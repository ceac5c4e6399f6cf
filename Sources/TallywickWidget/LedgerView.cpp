// Ledger layout: header, the two money lines, the bars beside them in medium, the window caption.
#include "LedgerView.hpp"

#include "Support/Widget/WidgetRules.hpp"

namespace tw {

// Draws the money-in and money-out lines of one ledger, which is narrowed to a tag when the
// selection has one. Both sizes share the header and the running y, then part ways: small stacks
// the two values and returns early, while the other path may split the box into a text column and
// a chart column. The window caption is measured from the bottom of the box, independent of where
// the values end.
void LedgerView::draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry, WidgetFamily family) {
    const WidgetSnapshot::Ledger ledger = entry.snapshot.ledger(entry.selection.tag);
    const QString inLine = QString::fromStdString(WidgetRules::ledgerLine(ledger.moneyIn));
    const QString outLine = QString::fromStdString(WidgetRules::ledgerLine(ledger.moneyOut));
    const QString window = QString::fromStdString(entry.snapshot.windowTitle);
    std::optional<double> newest;
    if (const std::optional<Date> fetched = entry.snapshot.newestFetch()) {
        newest = fetched->timeIntervalSince1970();
    }
    const bool small = family == WidgetFamily::small;
    double y = box.y();
    y += canvas.header(box, QString::fromStdString(WidgetRules::ledgerTitle(entry)), "arrow.left.arrow.right",
                       canvas.secondary(), newest);
    y += small ? 6 : 8;
    const double captionHeight = WidgetCanvas::lineHeight(WidgetType::caption());
    if (small) {
        y += canvas.labelledValue(QRectF(box.x(), y, box.width(), 0), QStringLiteral("In"), inLine, canvas.moneyIn(),
                                  22);
        y += 6;
        // The returned height is not needed here, because the caption below is placed from the
        // bottom edge.
        canvas.labelledValue(QRectF(box.x(), y, box.width(), 0), QStringLiteral("Out"), outLine, canvas.primary(), 17);
        if (entry.selection.tag) {
            canvas.text(QRectF(box.x(), box.bottom() - captionHeight, box.width(), 0), window, WidgetType::caption(),
                        canvas.tertiary());
        }
        return;
    }
    const bool chart = WidgetRules::ledgerShowsChart(ledger);
    // Two equal columns with a gap of 14: a box 314 wide gives (314 - 14) / 2 = 150 each, and the
    // bars start 164 from its left edge. Without a chart the values get the full width.
    const double columnWidth = chart ? (box.width() - 14) / 2 : box.width();
    const double top = y;
    y += canvas.labelledValue(QRectF(box.x(), y, columnWidth, 0), QStringLiteral("In"), inLine, canvas.moneyIn(), 24);
    y += 8;
    y += canvas.labelledValue(QRectF(box.x(), y, columnWidth, 0), QStringLiteral("Out"), outLine, canvas.primary(), 18);
    if (chart) {
        const double x = box.x() + columnWidth + 14;
        // The bars span the height of the two values, with the lowest 20 for money out and a gap
        // of 3 above it. With top at 40 and y at 130, money in fills 40 to 107 and money out 110
        // to 130.
        const double outTop = y - 20;
        canvas.dayBars(QRectF(x, top, columnWidth, outTop - 3 - top), WidgetRules::lastDays(ledger.dailyIn, 21),
                       canvas.moneyIn(), 2);
        canvas.dayBars(QRectF(x, outTop, columnWidth, 20), WidgetRules::lastDays(ledger.dailyOut, 21),
                       canvas.secondary(), 2);
    }
    canvas.text(QRectF(box.x(), box.bottom() - captionHeight, box.width(), 0),
                QStringLiteral("%1 \u00B7 chart shows the last 3 weeks").arg(window), WidgetType::caption(),
                canvas.tertiary());
}

} // namespace tw
