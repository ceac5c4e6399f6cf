// The label keeps its own text colour role in step with the palette of its parent.
#include "DesignSystem/TokenLabel.hpp"

#include "DesignSystem/LoadingRedaction.hpp"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace tw::detail {

TokenLabel::TokenLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : QLabel(parent)
    , color_(std::move(color)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColor();
}

void TokenLabel::setColorRole(ColorRole color) {
    color_ = std::move(color);
    applyColor();
}

void TokenLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (!applying_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)) {
        applyColor();
    }
}

void TokenLabel::paintEvent(QPaintEvent* event) {
    if (!LoadingRedaction::appliesTo(this)) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    LoadingRedaction::paintPlaceholder(painter,
                                       contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin())),
                                       font(), text(), alignment(), wordWrap(), palette().color(QPalette::WindowText));
}

void TokenLabel::applyColor() {
    if (!color_) {
        return;
    }
    // Our own colour role is set on this label, so the inherited value comes from the parent.
    const QPalette base = parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette();
    QPalette own = palette();
    const QColor color = color_(base);
    own.setColor(QPalette::WindowText, color);
    own.setColor(QPalette::Text, color);
    applying_ = true;
    setPalette(own);
    applying_ = false;
}

} // namespace tw::detail
