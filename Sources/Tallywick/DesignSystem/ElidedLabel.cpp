// One-line labels that shorten their text to fit.
#include "DesignSystem/ElidedLabel.hpp"

#include "DesignSystem/LoadingRedaction.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace tw::detail {

// Draws one line of text cut to the label's present width. Painting and the tooltip both go
// through shownText(), so they agree on what is cut, and nothing about the cut is stored.
ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ColorRole color, Qt::TextElideMode mode,
                         QWidget* parent)
    : TokenLabel(text, font, std::move(color), parent)
    , mode_(mode) {
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const {
    return QFontMetricsF(font()).elidedText(text(), mode_, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    // Room for the ellipsis alone is the floor, so a layout may squeeze the label far below its
    // text. Rounding up keeps fractions from clipping it: 9.3 becomes 10.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u2026")))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // The base class draws the placeholder, so the tooltip is left as it was.
    if (LoadingRedaction::appliesTo(this)) {
        TokenLabel::paintEvent(event);
        return;
    }
    // The text may have changed since the last resize.
    updateToolTip();
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::setToolTipWhenCut(bool on) {
    toolTipWhenCut_ = on;
    updateToolTip();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TokenLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    if (toolTipWhenCut_) {
        // Comparing with the full text detects a cut; an empty string removes the tooltip once the
        // text fits again.
        setToolTip(shownText() != text() ? text() : QString());
    }
}

} // namespace tw::detail
