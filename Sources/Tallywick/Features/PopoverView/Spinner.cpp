// The spinner's drawing and turning.
#include "Features/PopoverView/Spinner.hpp"

#include "DesignSystem/Tokens.hpp"

#include <QPainter>

namespace tw::detail {

// A repeating timer advances an angle and asks for a repaint, and painting draws a faint full ring
// with an arc at that angle. The show and hide handlers start and stop the timer, so a hidden
// spinner does no work and goes on from its last angle when it shows again.
Spinner::Spinner(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(14, 14);
    setAccessibleName(QStringLiteral("Refreshing"));
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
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
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Negating the angle therefore turns the arc clockwise: 30 degrees becomes -480.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace tw::detail
