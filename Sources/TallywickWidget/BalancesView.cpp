// Balances layout: header, then one row per account, or the empty message.
#include "BalancesView.hpp"

#include "Support/Widget/WidgetRules.hpp"

#include <QFontMetricsF>

namespace tw {

// Stacks the accounts chosen by balanceRows down one box, each as a label with its amount, a meter
// when a used share is known and, in the large size, its projection. A running y carries the
// layout: header and row return the height they used, and draw adds a gap of 8 before the next
// piece. Row boxes are passed with height 0, since row reads just their position and width and
// reports its own height.
void BalancesView::draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry, WidgetFamily family) {
    std::optional<double> newest;
    if (const std::optional<Date> fetched = entry.snapshot.newestFetch()) {
        newest = fetched->timeIntervalSince1970();
    }
    double y = box.y();
    y += canvas.header(box, QStringLiteral("Balances"), "gauge.with.dots.needle.33percent", canvas.secondary(), newest);
    y += 8;
    const std::vector<WidgetSnapshot::Account> rows = WidgetRules::balanceRows(entry.snapshot, family);
    if (rows.empty()) {
        canvas.emptyTile(QRectF(box.x(), y, box.width(), box.bottom() - y),
                         QStringLiteral("No account here reports a balance."));
        return;
    }
    for (const WidgetSnapshot::Account& account : rows) {
        y += row(canvas, QRectF(box.x(), y, box.width(), 0), account, family) + 8;
    }
}

double BalancesView::row(WidgetCanvas& canvas, const QRectF& box, const WidgetSnapshot::Account& account,
                         WidgetFamily family) {
    const QColor accent = canvas.accent(account.accentHex);
    const double line = WidgetCanvas::lineHeight(WidgetType::label());
    double y = box.y();
    double x = box.x();
    // When no symbol width comes back, the label starts at the left edge without the gap of 5.
    const double used = canvas.symbol(x, y + line / 2, account.symbolName, 10, accent, true);
    if (used > 0) {
        x += used + 5;
    }
    const QString amount = QString::fromStdString(WidgetRules::balanceAmount(account));
    // The amount is measured first so that it keeps its full width and the label takes the rest:
    // in a box 150 wide without a symbol, an amountWidth of 41 leaves 150 - 41 - 5 = 104.
    const double amountWidth = canvas.width(amount, WidgetType::caption()) + 1;
    canvas.text(QRectF(box.right() - amountWidth, y, amountWidth, 0), amount, WidgetType::caption(), canvas.secondary(),
                1.0, Qt::AlignRight);
    canvas.text(QRectF(x, y, box.right() - amountWidth - 5 - x, 0), QString::fromStdString(account.label),
                WidgetType::label(), canvas.primary());
    y += line;
    if (account.usedPercent) {
        y += 3;
        y += canvas.meter(box.x(), y, box.width(), *account.usedPercent, accent);
    }
    if (family == WidgetFamily::large && account.projectionLine) {
        y += 3;
        y += canvas.text(QRectF(box.x(), y, box.width(), 0), QString::fromStdString(*account.projectionLine),
                         WidgetType::caption(), canvas.tertiary());
    }
    return y - box.y();
}

} // namespace tw
