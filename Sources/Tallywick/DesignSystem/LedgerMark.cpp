// Ledger mark painting.
#include "DesignSystem/LedgerMark.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QPainter>

namespace tw {

// Paints two tilted tiles around the middle of a fixed-size widget. paintTile() draws around the
// origin, so its caller must first move and turn the painter.
LedgerMark::LedgerMark(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(80, 48);
}

void LedgerMark::paintTile(QPainter& painter, std::string_view symbol, const QColor& tint) {
    const QRectF tile(-20, -20, 40, 40);
    detail::Shapes::fill(painter, tile, 9, Tokens::Colors::withOpacity(tint, 0.16));
    detail::Shapes::innerStroke(painter, tile, 9, 1, Tokens::Colors::withOpacity(tint, 0.35));
    // A painter without a device counts as ratio 1. On a 2x screen the image is requested at ratio
    // 4.
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Rotated tiles are drawn through a transform: a denser image keeps the arrow crisp.
    const QImage image = SymbolTable::image(symbol, 15, tint, SymbolWeight::bold, ratio * 2);
    if (!image.isNull()) {
        // The target square is in logical units, so the denser image is scaled into it and the
        // arrow does not grow.
        const double side = SymbolTable::boxSize(15);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(-side / 2, -side / 2, side, side), image);
        painter.restore();
    }
}

void LedgerMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.save();
    painter.translate(centre + QPointF(-14, 2));
    painter.rotate(-8);
    paintTile(painter, "arrow.down.left", Tokens::Colors::success());
    painter.restore();
    painter.save();
    // Restoring first makes this offset start from the widget's own axes. The centres lie 28 px
    // apart and the tiles are 40 px wide, so they overlap, with this later one on top.
    painter.translate(centre + QPointF(14, -2));
    painter.rotate(7);
    paintTile(painter, "arrow.up.right", SystemColors::orange(palette()));
    painter.restore();
}

} // namespace tw
