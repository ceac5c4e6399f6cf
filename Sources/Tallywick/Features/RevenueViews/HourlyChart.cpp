// Painting the hourly chart from its geometry.
#include "Features/RevenueViews/HourlyChart.hpp"

#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/RevenueViews/HourlyChartModel.hpp"
#include "Foundation/Calendar.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tw {

namespace {

// Paints the chart from hours_ and currentHour_, asking HourlyChartModel for the geometry at each
// paint, so a resize needs no extra step. tick() reads the hour from clock_ and requests a
// repaint; the constructor, setClock(), showEvent() and the timer all go through it. The timer is
// started on show and stopped on hide, so a hidden chart does no periodic work.
QFont axisFont() {
    QFont font = QApplication::font();
    font.setPixelSize(9);
    return font;
}

QRectF rectOf(const HourlyChartModel::Box& box) {
    return QRectF(box.x, box.y, box.width, box.height);
}

} // namespace

HourlyChart::HourlyChart(std::vector<double> hours, QWidget* parent)
    : QWidget(parent)
    , hours_(std::move(hours))
    , clock_([] { return Date::now(); }) {
    setAccessibleName(QString::fromLatin1(accessibleLabel));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    timer_.setInterval(redrawInterval);
    connect(&timer_, &QTimer::timeout, this, &HourlyChart::tick);
    // Gives currentHour() a real value before the chart is first shown.
    tick();
}

void HourlyChart::setHours(std::vector<double> hours) {
    if (hours == hours_) {
        return;
    }
    hours_ = std::move(hours);
    update();
}

void HourlyChart::setClock(std::function<Date()> clock) {
    clock_ = std::move(clock);
    tick();
}

void HourlyChart::tick() {
    // Falls back to hour 0 if the calendar yields no hour. The clock must be callable, as an empty
    // one would throw here.
    currentHour_ = Calendar::tallywick().component(Calendar::Component::hour, clock_()).value_or(0);
    update();
}

double HourlyChart::axisHeight() const {
    return std::ceil(QFontMetricsF(axisFont()).height());
}

QSize HourlyChart::sizeHint() const {
    return QSize(240, static_cast<int>(HourlyChartModel::plotHeight + HourlyChartModel::axisSpacing + axisHeight()));
}

QSize HourlyChart::minimumSizeHint() const {
    return QSize(48, sizeHint().height());
}

void HourlyChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The hour may have changed while the timer was stopped, and its first timeout is a full
    // interval away.
    tick();
    timer_.start();
}

void HourlyChart::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void HourlyChart::paintEvent(QPaintEvent*) {
    const auto geometry = HourlyChartModel::geometry(hours_, currentHour_, width());
    // Without geometry nothing is painted, the axis labels included.
    if (!geometry) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const QColor primary = Tokens::Colors::primary(p);
    // The order sets the layers: the band at the back, the bars over it and the marker on top.
    painter.fillRect(rectOf(geometry->future), Tokens::Colors::withOpacity(primary, HourlyChartModel::futureOpacity));
    for (const auto& bar : geometry->bars) {
        const QColor fill =
            bar.hasTakings ? Tokens::Colors::success() : Tokens::Colors::withOpacity(primary, bar.opacity);
        detail::Shapes::fill(painter, rectOf(bar.box), HourlyChartModel::barRadius, fill);
    }
    painter.fillRect(rectOf(geometry->marker), Tokens::Colors::withOpacity(primary, HourlyChartModel::markerOpacity));

    const QFont font = axisFont();
    const QFontMetricsF metrics(font);
    // Text is placed by its baseline, so the ascent is added to the top of the label line.
    const double baseline = HourlyChartModel::plotHeight + HourlyChartModel::axisSpacing + metrics.ascent();
    painter.setPen(Tokens::Colors::tertiaryText(p));
    const QString labels[] = {QStringLiteral("00"), QStringLiteral("12"), QStringLiteral("23")};
    const double widths[] = {detail::MonospacedDigits::width(font, labels[0]),
                             detail::MonospacedDigits::width(font, labels[1]),
                             detail::MonospacedDigits::width(font, labels[2])};
    detail::MonospacedDigits::draw(painter, QPointF(0, baseline), font, labels[0]);
    // The middle label is centred and the last one ends at the right edge: at a width of 240 with
    // labels 10 wide they start at 115 and 230.
    detail::MonospacedDigits::draw(painter, QPointF((width() - widths[1]) / 2, baseline), font, labels[1]);
    detail::MonospacedDigits::draw(painter, QPointF(width() - widths[2], baseline), font, labels[2]);
}

} // namespace tw
