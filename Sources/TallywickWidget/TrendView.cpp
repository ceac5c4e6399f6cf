// Trend layout: header, value row, and the bar chart filling the rest.
#include "TrendView.hpp"

#include "Foundation/Calendar.hpp"
#include "Support/Widget/Figure.hpp"
#include "Support/Widget/WidgetRules.hpp"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainterPath>

#include <cmath>

namespace tw {

// Charts the daily values of one account's chosen metric under its header and current value. draw
// settles the account, content places the text and passes the remaining height on, and chart
// paints straight through the canvas's painter. Inside chart the painting order is also the
// stacking order: grid lines, bars, dashed average, then dates. The series is taken as oldest
// first, which decides the highlighted bar and the dates that get a label.
void TrendView::draw(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry) {
    const std::optional<WidgetSnapshot::Account> account = WidgetRules::chosenAccount(entry);
    if (!account) {
        canvas.emptyTile(box, QStringLiteral("Add an account in Tallywick to chart it here."));
        return;
    }
    content(canvas, box, entry, *account);
}

void TrendView::content(WidgetCanvas& canvas, const QRectF& box, const SnapshotEntry& entry,
                        const WidgetSnapshot::Account& account) {
    const std::optional<std::string> metric = WidgetRules::chosenMetric(entry, account);
    const std::vector<DailySpend> series = Figure::daily(account, metric);
    const QColor accent = canvas.accent(account.accentHex);
    std::optional<double> fetched;
    if (account.fetchedAt) {
        fetched = account.fetchedAt->timeIntervalSince1970();
    }
    double y = box.y();
    const QString title = QString::fromStdString(account.label + " \u00B7 " + Figure::title(account, metric));
    y += canvas.header(box, title, account.symbolName, accent, fetched) + 6;

    const QString value = QString::fromStdString(Figure::value(account, metric));
    const QFont figure = WidgetType::figure(24);
    const QString window = QString::fromStdString(entry.snapshot.windowTitle).toLower();
    const double windowWidth = canvas.width(window, WidgetType::caption()) + 1;
    // The window title is reserved its width, up to half the box, and the value gets no more than
    // the rest. In a box 300 wide with a title of 61, a value needing 261 is held to 300 - 61 - 6
    // = 233; a title of 200 would reserve just 150.
    const double valueWidth =
        std::min(canvas.width(value, figure) + 1, box.width() - std::min(windowWidth, box.width() / 2) - 6);
    const double valueHeight = canvas.text(QRectF(box.x(), y, valueWidth, 0), value, figure, canvas.primary(), 0.5);
    // The window title shares the value's baseline.
    const double baseline = y + QFontMetricsF(figure).ascent();
    const double captionAscent = QFontMetricsF(WidgetType::caption()).ascent();
    canvas.text(
        QRectF(box.x() + valueWidth + 6, baseline - captionAscent - 2, box.right() - box.x() - valueWidth - 6, 0),
        window, WidgetType::caption(), canvas.secondary());
    y += valueHeight + 6;

    // One value makes no trend, so a message at the bottom edge replaces the chart. This also
    // means content does not pass an empty series on, which would make the slot width a division
    // by zero.
    if (series.size() < 2) {
        const double captionHeight = WidgetCanvas::lineHeight(WidgetType::caption());
        canvas.text(QRectF(box.x(), box.bottom() - captionHeight, box.width(), 0),
                    QStringLiteral("No daily figures for this account yet."), WidgetType::caption(),
                    canvas.secondary());
        return;
    }
    chart(canvas, QRectF(box.x(), y, box.width(), box.bottom() - y), series, accent);
}

void TrendView::chart(WidgetCanvas& canvas, const QRectF& box, const std::vector<DailySpend>& series,
                      const QColor& accent) {
    QPainter& painter = canvas.painter();
    std::vector<double> values;
    for (const DailySpend& day : series) {
        values.push_back(day.value);
    }
    // The two ends of the scale must differ, because yOf divides by their distance.
    const auto [low, high] = WidgetRules::trendScale(values);
    // One font serves for measuring and drawing the dates, so the measured widths fit the text.
    const QFont labelFont = [] {
        QFont font;
        font.setPixelSize(9);
        return font;
    }();
    const double labelHeight = WidgetCanvas::lineHeight(labelFont) + 2;
    // Room for the dates is taken off the bottom, but the plot keeps a height of at least 10 in a
    // very short box.
    const QRectF plot(box.x(), box.y(), box.width(), std::max(10.0, box.height() - labelHeight));
    // Larger values give smaller y, as the painter's y grows downwards. With a scale from -10 to
    // 30 and a plot 80 high, the value 10 lies (10 + 10) / 40 * 80 = 40 above the bottom.
    const auto yOf = [&](double v) { return plot.bottom() - (v - low) / (high - low) * plot.height(); };

    // Three grid lines across the plot.
    for (int i = 0; i <= 2; ++i) {
        // The steps 0, 1 and 2 give the top, the middle and the bottom of the plot.
        const double gy = plot.top() + plot.height() * i / 2.0;
        painter.fillRect(QRectF(plot.x(), gy, plot.width(), 1), canvas.quaternary());
    }
    const double count = static_cast<double>(series.size());
    const double slot = plot.width() / count;
    // A bar takes 72% of its slot and is centred in it: 30 days across 300 give slots of 10, bars
    // of 7.2 and 1.4 free on each side. Long series still get bars 1 wide.
    const double barWidth = std::max(1.0, slot * 0.72);
    for (std::size_t i = 0; i < series.size(); ++i) {
        // Each bar runs between its value and zero, so negative days hang below the zero line. On
        // a scale from -10 to 30 with the plot from 20 to 100, a value of -10 gives a bar from 80
        // to 100.
        const double top = yOf(std::max(0.0, values[i]));
        const double bottom = yOf(std::min(0.0, values[i]));
        // The minimum height of 1 keeps a day with value zero visible.
        QRectF bar(plot.x() + slot * static_cast<double>(i) + (slot - barWidth) / 2, top, barWidth,
                   std::max(1.0, bottom - top));
        QPainterPath path;
        path.addRoundedRect(bar, 2, 2);
        QColor fill = accent;
        // The newest day is drawn solid and the earlier ones fainter.
        fill.setAlphaF(i + 1 == series.size() ? 1.0f : 0.55f);
        painter.fillPath(path, fill);
    }
    QPen rule(QColor(128, 128, 128, static_cast<int>(0.7 * 255)), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths are multiples of the pen width, which is 1 here, so dashes and gaps are both 3
    // long.
    rule.setDashPattern({3, 3});
    rule.setMiterLimit(10);
    painter.setPen(rule);
    const double average = yOf(WidgetRules::average(values));
    painter.drawLine(QPointF(plot.left(), average), QPointF(plot.right(), average));

    // A date under every seventh day, counted back from the newest.
    const Calendar calendar = Calendar::tallywick();
    const QLocale locale = QLocale::system();
    painter.setFont(labelFont);
    painter.setPen(canvas.secondary());
    for (std::size_t i = 0; i < series.size(); ++i) {
        // With 30 days the indices 29, 22, 15, 8 and 1 get a date. Counting from the end keeps the
        // newest day labelled whatever the length.
        if ((series.size() - 1 - i) % 7 != 0) {
            continue;
        }
        const auto day = calendar.component(Calendar::Component::day, series[i].day);
        const auto month = calendar.component(Calendar::Component::month, series[i].day);
        // A day whose date parts cannot be found loses its label but keeps its bar.
        if (!day || !month) {
            continue;
        }
        const QString label = QStringLiteral("%1 %2").arg(*day).arg(locale.monthName(*month, QLocale::ShortFormat));
        const double width = canvas.width(label, labelFont) + 2;
        const double centre = plot.x() + slot * (static_cast<double>(i) + 0.5);
        // Labels are centred under their bars, but those near an edge are shifted to stay inside
        // the box. The clamp needs a label no wider than the box.
        const double x = std::clamp(centre - width / 2, box.x(), box.right() - width);
        painter.drawText(QRectF(x, plot.bottom() + 2, width, labelHeight), Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

} // namespace tw
