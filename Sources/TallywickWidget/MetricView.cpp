// Metric layout: header at the top, the figure's name, number and time at the bottom.
#include "MetricView.hpp"

#include "Support/Widget/Figure.hpp"
#include "Support/Widget/WidgetRules.hpp"

namespace tw {

// Shows one figure of the chosen account, or an empty tile when there is no account to choose. The
// header is drawn at the top, but the rest is laid out from the bottom edge upwards, so y is
// reduced by each line's height before that line is drawn. The same metric choice goes to both the
// value and the title, which keeps the number and its name together.
void MetricView::draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry) {
    const std::optional<WidgetSnapshot::Account> account = WidgetRules::chosenAccount(entry);
    if (!account) {
        canvas.emptyTile(box, QStringLiteral("Add an account in Tallywick to see it here."));
        return;
    }
    const std::optional<std::string> metric = WidgetRules::chosenMetric(entry, *account);
    const QColor accent = canvas.accent(account->accentHex);
    canvas.header(box, QString::fromStdString(account->label), account->symbolName, accent, std::nullopt);

    const QFont figure = WidgetType::figure(34);
    const double captionHeight = WidgetCanvas::lineHeight(WidgetType::caption());
    double y = box.bottom();
    // Without a fetch time there is no caption, and the figure moves down to the bottom edge. With
    // bottom 150 and line heights of 13, 40 and 15, the caption starts at 137, the figure at 95
    // and the name at 78.
    if (account->fetchedAt) {
        y -= captionHeight;
        const QString caption = QStringLiteral("%1 \u00B7 %2")
                                    .arg(QString::fromStdString(entry.snapshot.windowTitle),
                                         WidgetCanvas::time(account->fetchedAt->timeIntervalSince1970()));
        canvas.text(QRectF(box.x(), y, box.width(), 0), caption, WidgetType::caption(), canvas.tertiary());
        y -= 2;
    }
    y -= WidgetCanvas::lineHeight(figure);
    canvas.text(QRectF(box.x(), y, box.width(), 0), QString::fromStdString(Figure::value(*account, metric)), figure,
                canvas.primary(), 0.4);
    y -= 2 + WidgetCanvas::lineHeight(WidgetType::label());
    canvas.text(QRectF(box.x(), y, box.width(), 0), QString::fromStdString(Figure::title(*account, metric)),
                WidgetType::label(), canvas.secondary());
}

} // namespace tw
