// The flat card behind grouped content: no material, a faint fill of the primary colour and a
// hairline edge, the same with or without the screenshot automation.
#pragma once

#include <QPalette>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tw {

// Paints the card into `rect`.
void glassCard(QPainter& painter, const QRectF& rect, const QPalette& palette);

// A container that paints glassCard() behind its content.
class GlassCard : public QWidget {
    Q_OBJECT

public:
    explicit GlassCard(QWidget* content = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tw
