// The application's own mark for empty states: two tilted tiles, a green one with an incoming arrow
// and an orange one with an outgoing arrow, overlapping in an 80 x 48 frame.
#pragma once

#include <QColor>
#include <QWidget>

#include <string_view>

class QPainter;

namespace tw {

class LedgerMark : public QWidget {
    Q_OBJECT

public:
    explicit LedgerMark(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {80, 48}; }

    // One 40 x 40 tile centred on the painter's origin: a rounded square of the tint at 0.16 with a
    // 1 px inner edge at 0.35 and the symbol at 15 px, bold, in the tint.
    static void paintTile(QPainter& painter, std::string_view symbol, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tw
