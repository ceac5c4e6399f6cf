// Capsule label drawing.
#include "DesignSystem/CapsuleLabel.hpp"

#include "DesignSystem/Shapes.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tw::detail {

// Sizes itself to one line of text and paints that text over a rounded fill. The fill and ink
// functions are called with the current palette on each paint, so no colour is stored.
CapsuleLabel::CapsuleLabel(const QString& text, QFont font, double horizontalPadding, Paint fill, Paint ink,
                           QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , font_(std::move(font))
    , horizontalPadding_(horizontalPadding)
    , fill_(std::move(fill))
    , ink_(std::move(ink)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize CapsuleLabel::sizeHint() const {
    // Rounded up so the text is not cut: an advance of 30.2 with a padding of 6 gives 42.2, hence
    // 43 px.
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 2 * horizontalPadding_)),
            static_cast<int>(std::ceil(metrics.height() + 4))};
}

void CapsuleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), height());
    // A radius of half the height makes both ends full semicircles.
    Shapes::fill(painter, bounds, bounds.height() / 2, fill_(palette()));
    painter.setFont(font_);
    painter.setPen(ink_(palette()));
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

} // namespace tw::detail
