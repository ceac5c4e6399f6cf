// The tray item's pictures. `makeImage` draws a symbol and a short text side by side on a 22 px strip,
// in the tint's colour or, untinted, in the panel's text colour (trays have no template images to
// recolour). Trays give each item a square slot, though, and scale a wide picture down until its text
// cannot be read; `drawTrayIcon` draws for the slot itself, at its size and pixel density: the symbol
// above a figure whose digits are never lower than 9 px, a gauge beside it for a pool.
#pragma once

#include "Support/Popover/StatusItemPresentation.hpp"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace tw {

// What one tray slot shows.
struct TrayIcon {
    std::string symbolName; // empty: the figure alone
    StatusFigure figure;
    std::optional<QColor> tint;
    QColor ink;

    // Names the picture: equal keys draw equal pictures.
    QString key() const;
};

// Where the parts of a slot go, in device-independent pixels from the slot's top left.
struct TrayIconLayout {
    static constexpr double minimumDigitHeight = 9;

    QRectF symbol;            // empty without a symbol
    QRectF figure;            // the digits' box: its bottom is the baseline
    QRectF gauge;             // empty without a share
    bool gaugeAcross = false; // a bar across the slot in place of the figure, else upright beside it

    static TrayIconLayout make(QSizeF slot, bool hasSymbol, bool hasText, bool hasShare);
};

struct StatusItemRenderer {
    // A null image when the symbol name is unknown, or empty with no text.
    static QImage makeImage(std::string_view symbolName, std::string_view text, std::optional<QColor> tint,
                            const QColor& ink, double devicePixelRatio = 2.0);

    // Draws `icon` into `slot` of the painter, at the painter's pixel density.
    static void drawTrayIcon(QPainter& painter, const QRectF& slot, const TrayIcon& icon);
    // The same into an image of `slot` device-independent pixels at `devicePixelRatio`.
    static QImage trayImage(const TrayIcon& icon, QSize slot, double devicePixelRatio);
};

} // namespace tw
