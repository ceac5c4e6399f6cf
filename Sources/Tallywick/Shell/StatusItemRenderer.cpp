// Drawing the tray item's picture.
#include "Shell/StatusItemRenderer.hpp"

#include "DesignSystem/MonospacedDigits.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <cmath>

namespace tw {

namespace {

QFont statusFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(StatusImageLayout::fontPixelSize)));
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QImage StatusItemRenderer::makeImage(std::string_view symbolName, std::string_view text, std::optional<QColor> tint,
                                     const QColor& ink, double devicePixelRatio) {
    const bool hasSymbol = !symbolName.empty() && SymbolTable::contains(symbolName);
    if (!hasSymbol && !(symbolName.empty() && !text.empty())) {
        return {};
    }
    const QColor color = tint.value_or(ink);
    const double side = hasSymbol ? SymbolTable::boxSize(StatusImageLayout::symbolPointSize) : 0;
    const QFont font = statusFont();
    const QString label = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::optional<double> textWidth =
        text.empty() ? std::nullopt : std::optional<double>(detail::MonospacedDigits::width(font, label));
    const StatusImageLayout layout = StatusImageLayout::make(side, side, textWidth, QFontMetricsF(font).capHeight());

    QImage image(static_cast<int>(std::ceil(layout.width * devicePixelRatio)),
                 static_cast<int>(std::ceil(StatusImageLayout::height * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (hasSymbol) {
        const QImage glyph = SymbolTable::image(symbolName, StatusImageLayout::symbolPointSize, color,
                                                SymbolWeight::medium, devicePixelRatio);
        painter.drawImage(QRectF(0, layout.symbolY, side, side), glyph);
    }
    if (!label.isEmpty()) {
        painter.setPen(color);
        detail::MonospacedDigits::draw(painter, QPointF(layout.textX, layout.baselineY), font, label);
    }
    painter.end();
    image.setText(QStringLiteral("Description"),
                  label.isEmpty() ? QString::fromUtf8(symbolName.data(), static_cast<qsizetype>(symbolName.size()))
                                  : label);
    return image;
}

} // namespace tw
