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
        // "1" stands on the baseline and reaches the digits' height without the overshoot of round ones.
        QPainterPath digits;
        digits.addText(0, 0, font, QStringLiteral("1"));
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
    // Trays set items edge to edge: a pixel of air on each side keeps neighbouring figures apart.
    constexpr double margin = 1;
    TrayIconLayout layout;
    const auto centred = [](double side, double left, double width, double top, double height) {
        return QRectF(left + std::round((width - side) / 2), top + std::round((height - side) / 2), side, side);
    };
    if (hasText && !hasSymbol) {
        // The figure alone, centred; a pool's gauge as a bar beneath it.
        double bottom = h;
        if (hasShare) {
            layout.gauge = QRectF(margin + 1, h - margin - 2, w - 2 * margin - 2, 2);
            layout.gaugeAcross = true;
            bottom = layout.gauge.top() - 1;
        }
        const double digits = std::max(minimumDigitHeight, std::floor(std::min(h * 0.55, bottom - 2)));
        layout.figure = QRectF(margin, std::round((bottom + digits) / 2) - digits, w - 2 * margin, digits);
        return layout;
    }
    if (hasText) {
        // The figure along the bottom, a gauge upright at the right edge, the symbol above.
        const double gaugeWidth = hasShare ? std::max(2.0, std::round(w * 0.1)) : 0;
        const double right = hasShare ? w - margin - gaugeWidth - 1 : w - margin;
        if (hasShare) {
            layout.gauge = QRectF(w - margin - gaugeWidth, margin, gaugeWidth, h - 2 * margin);
        }
        const double width = right - margin;
        const double digits = std::max(minimumDigitHeight, std::floor(h * 0.42));
        layout.figure = QRectF(margin, h - margin - digits, width, digits);
        const double above = layout.figure.top() - 1;
        layout.symbol = centred(std::max(0.0, std::min(above, width)), margin, width, 0, above);
        return layout;
    }
    if (hasShare) {
        // No figure: the share as a bar across the bottom, the symbol above it.
        const double bar = std::max(3.0, std::round(h * 0.18));
        layout.gauge = QRectF(margin + 1, h - margin - bar, w - 2 * margin - 2, bar);
        layout.gaugeAcross = true;
        const double above = layout.gauge.top() - 1;
        if (hasSymbol) {
            layout.symbol = centred(std::min(above, w - 2 * margin), margin, w - 2 * margin, 0, above);
        }
        return layout;
    }
    if (hasSymbol) {
        layout.symbol = centred(std::round(std::min(w, h) * 0.82), 0, w, 0, h);
    }
    return layout;
}

void StatusItemRenderer::drawTrayIcon(QPainter& painter, const QRectF& slot, const TrayIcon& icon) {
    const bool hasSymbol = SymbolTable::contains(icon.symbolName);
    const QString text = QString::fromStdString(icon.figure.text);
    const TrayIconLayout layout =
        TrayIconLayout::make(slot.size(), hasSymbol, !text.isEmpty(), icon.figure.share.has_value());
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
        // A figure wider than its box is drawn lower first, never below the minimum, then narrower.
        const QRectF box = layout.figure;
        QFont font = figureFont(box.height());
        double advance = QFontMetricsF(font).horizontalAdvance(text);
        double digits = box.height();
        if (advance > box.width() && digits > TrayIconLayout::minimumDigitHeight) {
            digits = std::max(TrayIconLayout::minimumDigitHeight, std::floor(digits * box.width() / advance));
            font = figureFont(digits);
            advance = QFontMetricsF(font).horizontalAdvance(text);
        }
        const double squeeze = advance > box.width() ? std::max(0.6, box.width() / advance) : 1.0;
        const double x = box.left() + (box.width() - advance * squeeze) / 2;
        // On the box's bottom beneath a symbol; centred in it when the figure stands alone.
        const double baseline = hasSymbol ? box.bottom() : std::round(box.center().y() + digits / 2);
        painter.save();
        painter.setClipRect(QRectF(0, 0, slot.width(), slot.height()));
        painter.translate(x, baseline);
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
        painter.setBrush(faded(icon.ink, 0.35));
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
