// Drawing of the bars' small pieces.
#include "Features/PopoverView/PopoverChrome.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include "DesignSystem/LoadingRedaction.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>

#include <cmath>
#include <utility>

namespace tw::detail {

// Draws and sizes the small widgets of the bars: an eliding label, two borderless buttons, a count
// capsule and a spinner, plus a style for scroll areas. The label, symbol button, badge and
// spinner paint themselves from the current font, palette and size, so their setters and timer
// only change state and ask for a repaint. The label ignores its preferred width, which lets its
// row decide how much text fits.
ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : TokenLabel(text, font, std::move(color), parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
    // Zero width lets a layout shrink the label below its text, while the height still holds the
    // line.
    return {0, TokenLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // While redaction applies, the base class does the drawing, so the elided text is not painted
    // over it.
    if (LoadingRedaction::appliesTo(this)) {
        TokenLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    // The text is cut afresh on each paint to the width at hand; text() itself stays whole, which
    // the tooltip depends on.
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, area.width()));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TokenLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    // The full text's width is compared with the same contents width that painting elides to, so
    // tooltip and ellipsis agree.
    const bool cut = QFontMetrics(font()).horizontalAdvance(text()) > contentsRect().width();
    setToolTip(cut ? text() : QString());
}

void useSlimScrollBars(QScrollArea& area) {
    // The style sheet finds the content widget by this object name, so the widget must be set on
    // the area before this call. Any earlier object name is replaced.
    if (area.widget() != nullptr) {
        area.widget()->setObjectName(QStringLiteral("scrolled"));
    }
    area.setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget#scrolled"
        " { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; min-height: 28px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

TextButton::TextButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setFont(Tokens::Typography::caption());
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key only, so a click does not take it from another widget.
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px 3px;"
                                 " color: palette(highlight); }"
                                 "QPushButton:pressed { color: palette(mid); }"
                                 "QPushButton:disabled { color: palette(mid); }"));
}

SymbolButton::SymbolButton(std::string symbol, double pointSize, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(std::move(symbol))
    , pointSize_(pointSize) {
    setToolTip(toolTip);
    // The button has no text of its own, so the tooltip also serves as its name for assistive
    // technology.
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolButton::sizeHint() const {
    // Rounds the symbol's box up and leaves 3 px on each side: a box of 16.2 gives 17 + 6 = 23.
    const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(pointSize_))) + 6;
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = isEnabled() ? Tokens::Colors::secondaryText(palette()) : Tokens::Colors::tertiaryText(palette());
    const double side = SymbolTable::boxSize(pointSize_);
    // The pressed colour takes precedence over the enabled or disabled ink.
    const QColor shown = isDown() ? Tokens::Colors::primary(palette()) : ink;
    painter.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                      SymbolTable::image(symbol_, pointSize_, shown, SymbolWeight::semibold, devicePixelRatioF()));
}

CountBadge::CountBadge(QWidget* parent)
    : QWidget(parent) {
    setFont(Tokens::Typography::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(long long count) {
    text_ = QString::number(count);
    setAccessibleName(text_);
    // The size hint depends on the digits, so the layout must ask again; the repaint covers a new
    // figure of the same width.
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    // 5 px either side of the figure and 1 px above and below, never narrower than it is tall.
    const double height = std::ceil(metrics.height() + 2);
    // With a font height of 13.2 the badge is 16 tall; a 5 px figure would need 15 and is widened
    // to 16, giving a circle, while a 20 px one makes it 30 wide.
    return {static_cast<int>(std::max(height, std::ceil(metrics.horizontalAdvance(text_) + 10))),
            static_cast<int>(height)};
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    Shapes::fill(painter, bounds, bounds.height() / 2,
                 Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.07));
    painter.setFont(font());
    painter.setPen(Tokens::Colors::tertiaryText(palette()));
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

Spinner::Spinner(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(14, 14);
    setAccessibleName(QStringLiteral("Refreshing"));
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make one turn in about a second, and the modulo
        // keeps the angle below 360.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaled to about two thirds of the frame, like a small system indicator.
    const QRectF ring = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    QPen track(Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.12), 1.6);
    painter.setPen(track);
    painter.drawEllipse(ring);
    QPen arc(Tokens::Colors::secondaryText(palette()), 1.6);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated angle
    // turns the 100 degree arc clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer runs only between show and hide, so a hidden spinner causes no wakeups; the angle
    // is kept and the arc resumes where it stopped.
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace tw::detail
