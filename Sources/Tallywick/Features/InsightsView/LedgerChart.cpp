// Painting the day chart from its geometry.
#include "Features/InsightsView/LedgerChart.hpp"

#include "DesignSystem/Tokens.hpp"
#include "Features/InsightsView/LedgerChartGeometry.hpp"
#include "Features/OverviewView/OverviewPalette.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tw {
namespace {

using Geometry = detail::LedgerChartGeometry;

// Paints the chart from rectangles that LedgerChartGeometry computes anew from the stored days and
// the current size on each paint. No geometry is cached, so a resize needs no extra work, and
// setDays() only has to store the days and ask for a repaint. The helpers here convert those plain
// rectangles to Qt's types and fill them.
QRectF qt(const Geometry::Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

void drawBar(QPainter& painter, const Geometry::Rect& bar, const QColor& color) {
    if (bar.height <= 0) {
        return;
    }
    QPainterPath path;
    path.addRoundedRect(qt(bar), Geometry::cornerRadius, Geometry::cornerRadius);
    painter.fillPath(path, color);
}

} // namespace

LedgerChart::LedgerChart(std::vector<PortfolioInsights::Day> days, QWidget* parent)
    : QWidget(parent)
    , days_(std::move(days)) {
    setFixedHeight(static_cast<int>(Geometry::chartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Money in and out by day"));
}

void LedgerChart::setDays(std::vector<PortfolioInsights::Day> days) {
    if (days == days_) {
        return;
    }
    days_ = std::move(days);
    update();
}

QSize LedgerChart::sizeHint() const {
    // The 300 is only a preferred width; the expanding policy lets the chart grow, and the minimum
    // of 0 lets it shrink.
    return {300, static_cast<int>(Geometry::chartHeight)};
}

QSize LedgerChart::minimumSizeHint() const {
    return {0, static_cast<int>(Geometry::chartHeight)};
}

void LedgerChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Columns never get narrower than 1, so very many days can run past the edge: 400 days in 300
    // px put the last column at 299.125 to 300.125.
    painter.setClipRect(rect());
    const double width = this->width();
    const double height = this->height();
    const QColor earned = Tokens::Colors::success();
    const QColor spent = detail::OverviewPalette::spend();
    for (const Geometry::Column& column : Geometry::columns(days_, width, height)) {
        drawBar(painter, column.earned, earned);
        drawBar(painter, column.spent, spent);
    }
    // Drawn after the bars so that it covers the edge where they meet.
    painter.fillRect(qt(Geometry::middleLine(width, height)), Tokens::Colors::separator(palette()));
}

} // namespace tw
