// Drawing and hover state of a group chip.
#include "Features/Settings/ProviderFilterChip.hpp"

#include "DesignSystem/GlassChip.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tw {

namespace {

// Draws a capsule-shaped button whose look depends on three states: active, hovered and focused.
// Clicks come from QAbstractButton and do not change the active state; the owner does that through
// setActive. State changes only schedule a repaint, and paintEvent then reads all three states
// afresh.
constexpr int horizontalPadding = 9;
constexpr int verticalPadding = 4;

} // namespace

ProviderFilterChip::ProviderFilterChip(const QString& title, bool active, QWidget* parent)
    : QAbstractButton(parent)
    , active_(active) {
    setText(title);
    setFont(Tokens::Typography::caption());
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the chip, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProviderFilterChip::setActive(bool active) {
    if (active_ != active) {
        active_ = active;
        update();
    }
}

// Text 40 wide and 14 high gives 58 by 22. The fixed size policy makes layouts use exactly this
// size.
QSize ProviderFilterChip::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void ProviderFilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel off each side centres a 1-pixel line on whole pixels, which keeps it sharp and
    // unclipped.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fallback = Qt::transparent;
    if (hovering_) {
        fallback = Tokens::Colors::primary(palette());
        fallback.setAlphaF(0.08f);
    }
    glassChip(painter, bounds, active_, fallback, palette());
    if (!active_) {
        // The border sits inside the edge.
        const QRectF inset = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Tokens::Colors::separator(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inset, inset.height() / 2, inset.height() / 2);
    }
    if (hasFocus()) {
        QPen focus(palette().color(QPalette::Highlight), 1.5);
        painter.setPen(focus);
        // The ring lies 1 pixel further in and its radius shrinks by the same amount, so the
        // curves stay parallel: a height of 21 gives 9.5, half of the remaining 19.
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), bounds.height() / 2 - 1, bounds.height() / 2 - 1);
    }
    // The border and the focus ring leave their own pens behind, so the text colour has to be set
    // after them.
    painter.setPen(active_ ? QColor(Qt::white) : Tokens::Colors::primary(palette()));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ProviderFilterChip::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void ProviderFilterChip::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

} // namespace tw
