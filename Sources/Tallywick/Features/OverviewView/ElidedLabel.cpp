// Eliding at the tail when the label is narrower than its text.
#include "Features/OverviewView/ElidedLabel.hpp"

#include "DesignSystem/LoadingRedaction.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace tw::detail {

// Draws a token label's text by hand so that it can end in "…", while the base class still keeps
// the text, font and colour. The full text stays in text() and the cut is worked out at each
// paint, so widening the label brings the words back.
ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : TokenLabel(text, font, std::move(color), parent) {
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const {
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Zero width lets a layout squeeze the label below its text's width.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, TokenLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (LoadingRedaction::appliesTo(this)) {
        TokenLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shownText());
}

} // namespace tw::detail
