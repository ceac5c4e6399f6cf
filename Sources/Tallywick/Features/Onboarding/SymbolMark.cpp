// Symbol drawing for the walkthrough's lines, cards and last page.
#include "Features/Onboarding/SymbolMark.hpp"

#include "SFSymbols/SymbolTable.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw {

SymbolMark::SymbolMark(std::string symbol, double pointSize, ColorRole color, double frameWidth, QWidget* parent)
    : QWidget(parent)
    , symbol_(std::move(symbol))
    , pointSize_(pointSize)
    , color_(std::move(color)) {
    const double box = SymbolTable::boxSize(pointSize_);
    // Rounded up so that a fractional box is not cut off: a box of 20.3 gives 21 by 21, and with a
    // frame width of 28 it gives 28 by 21.
    setFixedSize(static_cast<int>(std::ceil(std::max(box, frameWidth))), static_cast<int>(std::ceil(box)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The size depends on the point size and frame width, not on the symbol, so a swap needs a repaint
// but no new layout.
void SymbolMark::setSymbol(std::string symbol, ColorRole color) {
    symbol_ = std::move(symbol);
    color_ = std::move(color);
    update();
}

void SymbolMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The colour role is called without a check, so it must not be empty.
    const QImage image =
        SymbolTable::image(symbol_, pointSize_, color_(palette()), SymbolWeight::regular, devicePixelRatioF());
    // Without an image the widget stays blank but keeps its place in the layout.
    if (image.isNull()) {
        return;
    }
    // Draws at the unrounded box size: 20.3 inside a 21-pixel square starts at 0.35, so the symbol
    // is not stretched.
    const double side = SymbolTable::boxSize(pointSize_);
    const QPointF centre = QRectF(rect()).center();
    painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), image);
}

} // namespace tw
