// Account layout: header, figure row (with bars beside it from medium on), usage, breakdown, status.
#include "AccountView.hpp"

#include "Support/Model/Formatting.hpp"
#include "Support/Widget/Figure.hpp"
#include "Support/Widget/WidgetRules.hpp"

#include <QFontMetricsF>

namespace tw {

// Resolves which account the entry means and leaves the layout to `content`; without one, the tile
// shows only the hint.
void AccountView::draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry, WidgetFamily family) {
    const std::optional<WidgetSnapshot::Account> account = WidgetRules::chosenAccount(entry);
    if (!account) {
        canvas.emptyTile(box, QStringLiteral("Add an account in Tallywick to see it here."));
        return;
    }
    content(canvas, box, entry, *account, family);
}

void AccountView::content(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry,
                          const WidgetSnapshot::Account& account, WidgetFamily family) {
    const QColor accent = canvas.accent(account.accentHex);
    const bool small = family == WidgetFamily::small;
    // Stays absent for an account that was never fetched, and the header receives it that way.
    std::optional<double> fetched;
    if (account.fetchedAt) {
        fetched = account.fetchedAt->timeIntervalSince1970();
    }
    // `y` is the running top edge for the layout: each drawing call returns the height it used,
    // which is added along with a fixed gap.
    double y = box.y();
    y += canvas.header(box, QString::fromStdString(account.label), account.symbolName, accent, fetched) + 6;

    // The figure block, with the bars beside it from medium on.
    const bool barsBeside = !small && account.history.size() >= 2;
    // In a box 300 wide the text block gets 156. The bars then start 168 from the left edge, after
    // the gap of 12, and are 132 wide.
    const double blockWidth = barsBeside ? box.width() * 0.52 : box.width();
    // Kept because `y` moves on while the texts are drawn, and the bars need the block's upper
    // edge afterwards.
    const double top = y;
    const QColor figureColour = account.isRevenue() ? canvas.moneyIn() : canvas.primary();
    y += canvas.text(QRectF(box.x(), y, blockWidth, 0), QString::fromStdString(Figure::headline(account)),
                     WidgetType::figure(small ? 26 : 30), figureColour, 0.45);
    y += 1;
    y += canvas.text(QRectF(box.x(), y, blockWidth, 0),
                     QString::fromStdString(Figure::headlineCaption(account, entry.snapshot.windowTitle)),
                     WidgetType::caption(), canvas.secondary());
    // An extra line makes the block taller, and the bars beside it grow along.
    if (const std::optional<std::string> today = WidgetRules::todayLine(account, entry.snapshot.windowDays, family)) {
        y += 1;
        y += canvas.text(QRectF(box.x(), y, blockWidth, 0), QString::fromStdString(*today), WidgetType::caption(),
                         canvas.secondary());
    }
    // Drawn after the texts, since their height is known only now: with `top` at 40 and `y` at
    // 100, the bars run from 44 to 100.
    if (barsBeside) {
        const double x = box.x() + blockWidth + 12;
        canvas.dayBars(QRectF(x, top + 4, box.right() - x, y - top - 4), WidgetRules::lastDays(account.history, 21),
                       accent, 2);
    }
    y += 6;

    const std::optional<std::string> status = WidgetRules::statusLine(account);
    const double captionHeight = WidgetCanvas::lineHeight(WidgetType::caption());
    // Room for the status line is set aside before the remaining parts are placed. With a caption
    // height of 14, `bottom` lies 18 above the box's lower edge, or on it when there is no status.
    const double bottom = box.bottom() - (status ? captionHeight + 4 : 0);
    // The meter takes precedence: a small tile shows its day bars here only when the account has
    // no used percentage. Larger tiles have already drawn theirs beside the figure.
    if (account.usedPercent) {
        y += canvas.meter(box.x(), y, box.width(), *account.usedPercent, accent);
        if (!small && account.projectionLine) {
            y += 4;
            y += canvas.text(QRectF(box.x(), y, box.width(), 0), QString::fromStdString(*account.projectionLine),
                             WidgetType::caption(), canvas.secondary());
        }
        y += 6;
    } else if (small && account.history.size() >= 2) {
        // At least 8 high, so the rectangle never gets a zero or negative height when the texts
        // above have used up the space.
        canvas.dayBars(QRectF(box.x(), y, box.width(), std::max(8.0, bottom - y)),
                       WidgetRules::lastDays(account.history, 14), accent, 2);
        y = bottom;
    }
    if (family == WidgetFamily::large) {
        breakdown(canvas, QRectF(box.x(), y, box.width(), bottom - y), account);
    }
    // Anchored to the lower edge of the box instead of following `y`, so it sits in the same place
    // whatever was drawn above.
    if (status) {
        canvas.text(QRectF(box.x(), box.bottom() - captionHeight, box.width(), 0), QString::fromStdString(*status),
                    WidgetType::caption(), canvas.orange(), 0.85);
    }
}

// Returns the height used, or 0 without drawing even the divider when the account has no window or
// no metrics.
double AccountView::breakdown(WidgetCanvas& canvas, const QRectF& box, const WidgetSnapshot::Account& account) {
    if (!account.window || !account.window->metrics || account.window->metrics->empty()) {
        return 0;
    }
    QPainter& painter = canvas.painter();
    QColor divider = canvas.primary();
    // The two factors multiply to an alpha of 0.1, a faint line in the primary text colour.
    divider.setAlphaF(0.4f * 0.25f);
    painter.fillRect(QRectF(box.x(), box.y(), box.width(), 1), divider);
    // Skips the divider's own 1 and a gap of 5 before the first row.
    double y = box.y() + 1 + 5;
    QFont font;
    font.setPixelSize(12);
    const double line = WidgetCanvas::lineHeight(font);
    const std::vector<SpendMetric>& metrics = *account.window->metrics;
    // At most nine rows are drawn, in the order the metrics are stored; further ones are dropped
    // silently.
    for (std::size_t i = 0; i < metrics.size() && i < 9; ++i) {
        const QString value = QString::fromStdString(Formatting::metric(metrics[i], *account.window));
        // The value is measured first because it decides how much the title may take. In a box 200
        // wide, a value of 40 reserves 41, and the title gets 151 after the gap of 8.
        const double valueWidth = canvas.width(value, font) + 1;
        canvas.text(QRectF(box.right() - valueWidth, y, valueWidth, 0), value, font, canvas.primary(), 1.0,
                    Qt::AlignRight);
        canvas.text(QRectF(box.x(), y, box.width() - valueWidth - 8, 0), QString::fromStdString(metrics[i].title), font,
                    canvas.secondary());
        y += line + 5;
    }
    // Includes the gap after the last row: two rows with a line height of 15 give 6 + 2 × 20 = 46.
    return y - box.y();
}

} // namespace tw
