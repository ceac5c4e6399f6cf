// Card painting.
#include "DesignSystem/GlassCard.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace tw {

// Paints a faint fill and then a thin inner stroke over it, both tinted from the palette's primary
// colour, so the card follows the appearance. The widget calls the same function that other
// painters can use directly.
void glassCard(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    const QColor primary = Tokens::Colors::primary(palette);
    detail::Shapes::fill(painter, rect, Tokens::Radius::card, Tokens::Colors::withOpacity(primary, 0.045));
    detail::Shapes::innerStroke(painter, rect, Tokens::Radius::card, 0.5, Tokens::Colors::withOpacity(primary, 0.07));
}

GlassCard::GlassCard(QWidget* content, QWidget* parent)
    : QWidget(parent) {
    if (content != nullptr) {
        auto* layout = new QVBoxLayout(this);
        // Without margins the content covers the whole card, so any padding must come from the
        // content.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    glassCard(painter, rect(), palette());
}

} // namespace tw
