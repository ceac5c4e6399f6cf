// The symbol button's drawing.
#include "Features/PopoverView/SymbolButton.hpp"

#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QPainter>
#include <cmath>
#include <utility>

namespace tw::detail {

// Draws one symbol centred in a fixed-size square and picks its colour from the enabled and
// pressed states at each paint. The size hint and the painting start from the same box size, so
// the image fits the hinted square with a margin around it.
SymbolButton::SymbolButton(std::string symbol, double pointSize, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(std::move(symbol))
    , pointSize_(pointSize) {
    setToolTip(toolTip);
    // The button draws no text, so the tooltip also serves as its name for screen readers.
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolButton::sizeHint() const {
    // Rounding up before adding 6 leaves at least 3 px on each side: a box of 15.2 gives 16 + 6 =
    // 22.
    const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(pointSize_))) + 6;
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = isEnabled() ? Tokens::Colors::secondaryText(palette()) : Tokens::Colors::tertiaryText(palette());
    const double side = SymbolTable::boxSize(pointSize_);
    const QColor shown = isDown() ? Tokens::Colors::primary(palette()) : ink;
    painter.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                      SymbolTable::image(symbol_, pointSize_, shown, SymbolWeight::semibold, devicePixelRatioF()));
}

} // namespace tw::detail
