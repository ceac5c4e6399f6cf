// Sparkline painting from SparklineGeometry.
#include "DesignSystem/CostSparkline.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/SparklineGeometry.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/DailySpend.hpp"

#include <QPainter>
#include <QStringList>

#include <cmath>

namespace tw {

// Draws one row of bars for a series of daily spends and describes the same days in words for
// assistive technology. The description is built once here, from the unit and currency, which are
// not kept; the bars are worked out again on each paint from the current width. A height that is
// not finite or not positive becomes 0, and one above 4096 is cut to it.
CostSparkline::CostSparkline(std::vector<DailySpend> daily, double height, const QColor& accent, UsageUnit unit,
                             std::string currency, QWidget* parent)
    : QWidget(parent)
    , daily_(std::move(daily))
    , height_(std::isfinite(height) && height > 0 ? std::min(height, 4096.0) : 0.0)
    , accent_(accent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    QStringList labels;
    for (const std::string& label : detail::SparklineGeometry::accessibleLabels(daily_, unit, currency)) {
        labels << QString::fromStdString(label);
    }
    setAccessibleDescription(labels.join(QStringLiteral(", ")));
}

CostSparkline::~CostSparkline() = default;

QSize CostSparkline::sizeHint() const {
    return {160, static_cast<int>(std::ceil(height_))};
}

QSize CostSparkline::minimumSizeHint() const {
    // A minimum width of 0 lets a layout squeeze the chart as far as it needs.
    return {0, static_cast<int>(std::ceil(height_))};
}

void CostSparkline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The widget's height is height_ rounded up, so bars scaled to 24.5 stand on the bottom edge
    // at 25.
    const double bottom = height();
    for (const auto& bar : detail::SparklineGeometry::bars(daily_, width(), height_)) {
        painter.setBrush(bar.highlighted ? accent_ : [&] {
            QColor faded = accent_;
            // Scales the accent's own alpha instead of replacing it: 0.8 becomes 0.36.
            faded.setAlphaF(faded.alphaF() * 0.45f);
            return faded;
        }());
        const QRectF shape(bar.x, bottom - bar.height, bar.width, bar.height);
        painter.drawPath(detail::Shapes::rounded(shape, 1));
    }
}

} // namespace tw
