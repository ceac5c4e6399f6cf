// Card symbol drawing.
#include "Features/PopoverView/CardSymbol.hpp"

#include "DesignSystem/LoadingRedaction.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QPainter>

#include <cmath>

namespace tw {

// Paints a named symbol centred in a fixed square. The colour is kept as a function and called
// with the current palette at each paint. Replacing the symbol needs only a repaint, because the
// square's size depends on the point size alone, which is set once here.
CardSymbol::CardSymbol(std::string name, double pointSize, ColorRole color, QWidget* parent)
    : QWidget(parent)
    , name_(std::move(name))
    , pointSize_(pointSize)
    , color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CardSymbol::setSymbol(std::string name, ColorRole color) {
    name_ = std::move(name);
    color_ = std::move(color);
    update();
}

QSize CardSymbol::sizeHint() const {
    const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(pointSize_)));
    return {side, side};
}

// The paragraph tag makes Qt read the tooltip as rich text, so the text is escaped to keep a "<b>"
// visible as typed. Preformatted white space keeps its line breaks. Empty text gives an empty
// string, not an empty paragraph, so no tooltip appears.
QString CardSymbol::plainToolTip(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    return QStringLiteral("<p style='white-space:pre'>") + QString::fromStdString(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

void CardSymbol::paintEvent(QPaintEvent*) {
    // Calling an empty std::function would throw, so a symbol without a colour paints nothing.
    if (LoadingRedaction::appliesTo(this) || !color_) {
        return;
    }
    const QImage image =
        SymbolTable::image(name_, pointSize_, color_(palette()), SymbolWeight::regular, devicePixelRatioF());
    if (image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Logical size, not pixels: at a device ratio of 2, an image 32 pixels wide covers 16 units.
    const QSizeF size = image.deviceIndependentSize();
    const QPointF origin((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    painter.drawImage(QRectF(origin, size), image);
}

} // namespace tw
