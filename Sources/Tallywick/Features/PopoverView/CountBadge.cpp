// The badge's size and drawing.
#include "Features/PopoverView/CountBadge.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tw::detail {

// Draws a number centred on a capsule sized to fit it. setCount stores the text that both the size
// hint and the painting read, and the fixed size policy holds the badge to that hint.
CountBadge::CountBadge(QWidget* parent)
    : QWidget(parent) {
    setFont(Tokens::Typography::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(long long count) {
    text_ = QString::number(count);
    setAccessibleName(text_);
    // The width depends on the digits, so the layout must ask for the size again; a repaint alone
    // would keep the old width.
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    // 5 px either side of the figure and 1 px above and below, never narrower than it is tall.
    const double height = std::ceil(metrics.height() + 2);
    // With a height of 16, a figure 5 px wide would need 15 and is widened to 16, while one 20 px
    // wide gives 30.
    return {static_cast<int>(std::max(height, std::ceil(metrics.horizontalAdvance(text_) + 10))),
            static_cast<int>(height)};
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // A radius of half the height rounds the ends fully, so a square badge becomes a circle.
    Shapes::fill(painter, bounds, bounds.height() / 2,
                 Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.07));
    painter.setFont(font());
    painter.setPen(Tokens::Colors::tertiaryText(palette()));
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

} // namespace tw::detail
