// Switch drawing and click handling.
#include "Features/Settings/ToggleSwitch.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QPainter>

namespace tw {

// Draws a switch whose state belongs to its owner. A click emits flipped with the opposite value
// but leaves on_ alone; the switch moves only when the owner calls setOn. Since setOn emits
// nothing, the owner can write its own state back without starting a loop, and a flip it does not
// accept leaves the switch where it was.
ToggleSwitch::ToggleSwitch(ControlSize size, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , size_(size) {
    // A checkable button would toggle a checked state of its own on each click, beside on_.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by click, so using the mouse does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleName);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT flipped(!on_); });
}

void ToggleSwitch::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    update();
}

QSize ToggleSwitch::sizeHint() const {
    return size_ == ControlSize::small ? QSize(32, 18) : QSize(26, 15);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QSize hint = sizeHint();
    // The track keeps its hinted size and is centred vertically if the widget is made taller.
    const QRectF track(0, (height() - hint.height()) / 2.0, hint.width(), hint.height());
    const QPalette& colours = palette();
    const bool dark = Appearance::isDark(colours);
    const QColor primary = Tokens::Colors::primary(colours);
    const QColor trackFill =
        on_ ? Appearance::accentColor(colours) : Tokens::Colors::withOpacity(primary, dark ? 0.22 : 0.12);
    detail::Shapes::fill(painter, track, track.height() / 2, trackFill);
    if (!on_) {
        detail::Shapes::innerStroke(painter, track, track.height() / 2, 0.5,
                                    Tokens::Colors::withOpacity(primary, dark ? 0.25 : 0.14));
    }
    const double inset = 1.5;
    const double knob = track.height() - 2 * inset;
    // On the small 32 by 18 track the knob is 15 wide and sits at 1.5 when off and at 32 - 1.5 -
    // 15 = 15.5 when on. This relies on QRectF, whose right() is the true edge, unlike QRect's.
    const double x = on_ ? track.right() - inset - knob : track.left() + inset;
    const QRectF knobRect(x, track.top() + inset, knob, knob);
    // A soft shadow under the knob keeps it readable on a light track.
    detail::Shapes::fill(painter, knobRect.translated(0, 0.5), knob / 2, QColor(0, 0, 0, 40));
    detail::Shapes::fill(painter, knobRect, knob / 2, QColor(255, 255, 255));
    if (hasFocus()) {
        QPen ring(Tokens::Colors::withOpacity(Appearance::accentColor(colours), 0.5), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), track.height() / 2 + 1, track.height() / 2 + 1);
    }
}

} // namespace tw
