// Divider drawing.
#include "DesignSystem/Divider.hpp"

#include "DesignSystem/Tokens.hpp"

#include <QPainter>

namespace tw::detail {

// Paints a single line with the separator colour, which is worked out from the widget's own
// palette at every paint, so only the opacity is kept between paints.
Divider::Divider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QSize Divider::sizeHint() const {
    // The length is nominal; the Expanding policy set in the constructor stretches it.
    return {1, 1};
}

void Divider::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::Colors::withOpacity(Tokens::Colors::separator(palette()), opacity_));
}

} // namespace tw::detail
