// Pill painting. The text is drawn as plain text: tags come from the user and from providers.
#include "DesignSystem/Pill.hpp"

#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tw {
namespace {

// The size hint and the painting use the same two paddings, so at its hinted size the capsule
// leaves the text the room it was measured for. Painting lays down the capsule first, then puts
// either the loading placeholder or the text into the same inner box.
constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 2;

} // namespace

Pill::Pill(const std::string& text, const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , text_(QString::fromStdString(text))
    , tint_(tint) {
    setFont(Tokens::Typography::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

QSize Pill::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up, since a lost fraction could clip the last glyph: a text 30.2 wide gives 46.2
    // with both paddings, and so 47.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::Colors::withOpacity(tint_, 0.12));
    painter.drawPath(detail::Shapes::capsule(box));
    const QRectF text = box.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // Checked after the capsule is drawn, so a loading pill keeps its shape and only the text is
    // replaced.
    if (LoadingRedaction::appliesTo(this)) {
        LoadingRedaction::paintPlaceholder(painter, text, font(), text_, Qt::AlignCenter, false, tint_);
        return;
    }
    painter.setPen(tint_);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace tw
