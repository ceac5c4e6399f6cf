// Drawing the tray item's pictures: the strip of symbol and text, and the square slot.
#include "Shell/StatusItemRenderer.hpp"

#include "DesignSystem/MonospacedDigits.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace tw {

namespace {

QFont statusFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(StatusImageLayout::fontPixelSize)));
    font.setWeight(QFont::Medium);
    return font;
}

// The slot's figure font: the UI font, bold, at the smallest pixel size whose digits stand at
// least `digitHeight` high.
QFont figureFont(double digitHeight) {
    QFont font = QGuiApplication::font();
    font.setWeight(QFont::Bold);
    static std::map<std::pair<QString, int>, int> sizes;
    const auto key = std::make_pair(font.family(), static_cast<int>(std::lround(digitHeight * 100)));
    if (const auto found = sizes.find(key); found != sizes.end()) {
        font.setPixelSize(found->second);
        return font;
    }
    int pixels = std::max(1, static_cast<int>(std::floor(digitHeight)));
    for (; pixels < 8 * digitHeight + 8; ++pixels) {
        font.setPixelSize(pixels);
        QPainterPath digits;
        digits.addText(0, 0, font, QStringLiteral("0"));
        if (digits.boundingRect().height() >= digitHeight) {
            break;
        }
    }
    sizes.emplace(key, pixels);
    font.setPixelSize(pixels);
    return font;
}

QColor faded(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

} // namespace

QString TrayIcon::key() const {
    return QString::fromStdString(symbolName) + QLatin1Char('|') + QString::fromStdString(figure.text) +
           QLatin1Char('|') + (figure.share ? QString::number(*figure.share, 'f', 4) : QString()) + QLatin1Char('|') +
           (tint ? tint->name(QColor::HexArgb) : QString()) + QLatin1Char('|') + ink.name(QColor::HexArgb);
}

TrayIconLayout TrayIconLayout::make(QSizeF slot, bool hasSymbol, bool hasText, bool hasShare) {
    const double w = slot.width();
    const double h = slot.height();
    constexpr double margin = 1;
    TrayIconLayout layout;
    const auto centred = [](double side, double width, double height, double top) {
        return QRectF(std::round((width - side) / 2), top + std::round((height - side) / 2), side, side);
    };
    if (hasText) {
        // The figure along the bottom, a gauge upright at the right edge, the symbol above.
        const double gaugeWidth = hasShare ? std::max(2.0, std::round(w * 0.1)) : 0;
        const double width = hasShare ? w - gaugeWidth - 1 : w;
        if (hasShare) {
            layout.gauge = QRectF(w - gaugeWidth, margin, gaugeWidth, h - 2 * margin);
        }
        if (!hasSymbol) {
            const double digits = std::max(minimumDigitHeight, std::floor(h * 0.55));
            layout.figure = QRectF(0, std::round((h + digits) / 2) - digits, width, digits);
            return layout;
        }
        const double digits = std::max(minimumDigitHeight, std::floor(h * 0.42));
        layout.figure = QRectF(0, h - margin - digits, width, digits);
        const double above = layout.figure.top() - 1;
        layout.symbol = centred(std::max(0.0, std::min(above, width)), width, above, 0);
        return layout;
    }
    if (hasShare) {
        // No figure: the share as a bar across the bottom, the symbol above it.
        const double bar = std::max(3.0, std::round(h * 0.18));
        layout.gauge = QRectF(margin, h - margin - bar, w - 2 * margin, bar);
        layout.gaugeAcross = true;
        const double above = layout.gauge.top() - 1;
        if (hasSymbol) {
            layout.symbol = centred(std::min(above, w), w, above, 0);
        }
        return layout;
    }
    if (hasSymbol) {
        layout.symbol = centred(std::round(std::min(w, h) * 0.82), w, h, 0);
    }
    return layout;
}

void StatusItemRenderer::drawTrayIcon(QPainter& painter, const QRectF& slot, const TrayIcon& icon) {
    const bool hasSymbol = SymbolTable::contains(icon.symbolName);
    const QString text = QString::fromStdString(icon.figure.text);
    const TrayIconLayout layout = TrayIconLayout::make(slot.size(), hasSymbol, !text.isEmpty(), icon.figure.share.has_value());
    const QColor colour = icon.tint.value_or(icon.ink);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    painter.save();
    painter.translate(slot.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hasSymbol && !layout.symbol.isEmpty()) {
        const double pointSize = layout.symbol.width() / SymbolTable::boxSize(1.0);
        const QImage glyph = SymbolTable::image(icon.symbolName, pointSize, colour, SymbolWeight::semibold, ratio);
        painter.drawImage(layout.symbol, glyph);
    }
    if (!text.isEmpty()) {
        const QFont font = figureFont(layout.figure.height());
        const double advance = QFontMetricsF(font).horizontalAdvance(text);
        // Narrowed, never lowered, when the figure is wider than its box.
        const double squeeze = advance > layout.figure.width() ? std::max(0.6, layout.figure.width() / advance) : 1.0;
        const double x = layout.figure.left() + (layout.figure.width() - advance * squeeze) / 2;
        painter.save();
        painter.setClipRect(QRectF(0, 0, slot.width(), slot.height()));
        painter.translate(x, layout.figure.bottom());
        painter.scale(squeeze, 1);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
    }
    if (icon.figure.share && !layout.gauge.isEmpty()) {
        const double share = std::clamp(*icon.figure.share, 0.0, 1.0);
        const QRectF track = layout.gauge;
        const double radius = std::min(track.width(), track.height()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(icon.ink, 0.3));
        painter.drawRoundedRect(track, radius, radius);
        QRectF fill = track;
        if (layout.gaugeAcross) {
            fill.setWidth(track.width() * share);
        } else {
            fill.setTop(track.bottom() - track.height() * share);
        }
        if (!fill.isEmpty()) {
            painter.setBrush(colour);
            painter.drawRoundedRect(fill, radius, radius);
        }
    }
    painter.restore();
}

QImage StatusItemRenderer::trayImage(const TrayIcon& icon, QSize slot, double devicePixelRatio) {
    QImage image(static_cast<int>(std::lround(slot.width() * devicePixelRatio)),
                 static_cast<int>(std::lround(slot.height() * devicePixelRatio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawTrayIcon(painter, QRectF(0, 0, slot.width(), slot.height()), icon);
    painter.end();
    return image;
}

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
