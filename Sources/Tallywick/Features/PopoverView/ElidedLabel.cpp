// Eliding and the tooltip of a cut text.
#include "Features/PopoverView/ElidedLabel.hpp"

#include "DesignSystem/LoadingRedaction.hpp"

#include <QFontMetrics>
#include <QPainter>

#include <utility>

namespace tw::detail {

// Paints one line of text, cut with an ellipsis at the width it is given, and offers the whole
// text as a tooltip while it is cut. The ignored horizontal policy and the zero minimum width let
// a layout squeeze it below the text's length. Each resize checks the tooltip again.
ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : TokenLabel(text, font, std::move(color), parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, TokenLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // Under loading redaction the base class does the painting, so the real text is not drawn
    // here.
    if (LoadingRedaction::appliesTo(this)) {
        TokenLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TokenLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    // Text exactly as wide as the area counts as uncut; an empty tooltip then clears an earlier
    // one.
    const bool cut = QFontMetrics(font()).horizontalAdvance(text()) > contentsRect().width();
    setToolTip(cut ? text() : QString());
}

} // namespace tw::detail
