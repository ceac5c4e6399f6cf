// The tray item's pictures. `makeImage` draws a symbol and a short text side by side on a 22 px strip,
// in the tint's colour or, untinted, in the panel's text colour (trays have no template images to
// recolour). Trays give each item a square slot, though, and scale a wide picture down until its text
// cannot be read; `drawTrayIcon` draws for the slot itself, at its size and pixel density: the symbol
// above a figure whose digits are never lower than 9 px, a gauge beside it for a pool.
//
// Panels come light and dark, and most say nothing of their colour, so the slot's ink is chosen
// for the panel where it is known and otherwise drawn light with a dark outline around every shape:
// legible on either.
#pragma once

#include "Support/Popover/StatusItemPresentation.hpp"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace tw {

// The colours a slot is drawn in on a panel.
struct TrayInk {
    // The contrast text needs against its ground (WCAG 2, level AA).
    static constexpr double textContrast = 4.5;
    // The contrast a mark or a gauge needs (non-text contrast).
    static constexpr double graphicContrast = 3;

    QColor ink;
    // Where the panel's colour is unknown: the dark plate each slot's picture is drawn on.
    std::optional<QColor> plate{};
    // The panel's colour, where the tray published or showed it.
    std::optional<QColor> panel;

    // The tray's own foreground where it publishes one, unless it falls short of text contrast
    // on the panel we measured; else, on a panel of a known colour, the light or dark ink that
    // stands out more; else light ink on a dark plate, which reads on any panel and all but
    // disappears into the dark ones most panels that hide their colour have (GNOME's top bar,
    // dark themes everywhere).
    static TrayInk choose(std::optional<QColor> published, std::optional<QColor> panel);

    // `colour` with its lightness moved, hue kept, until it reaches `ratio` against the panel, or
    // against the plate where the panel is unknown.
    QColor readable(const QColor& colour, double ratio) const;

    // WCAG 2 relative luminance of an opaque colour, and the contrast ratio of two (1...21).
    static double luminance(const QColor& colour);
    static double contrast(const QColor& a, const QColor& b);
};

// What one tray slot shows.
struct TrayIcon {
    std::string symbolName; // empty: the figure alone
    StatusFigure figure;
    std::optional<QColor> tint;
    QColor ink;
    // The provider's mark where its symbol does not tell it apart: a letter beside the symbol, or,
    // without a symbol, a disc of `brand` with the letter in it.
    std::string monogram{};
    std::optional<QColor> brand{};
    std::optional<QColor> plate{};

    // Names the picture: equal keys draw equal pictures.
    QString key() const;

    // An item's picture: its symbol and figure, the severity tint and, for an account, its
    // provider's mark, in colours that read on the panel `ink` was chosen for.
    static TrayIcon make(const std::string& symbol, const StatusFigure& figure, StatusTint tint,
                         const ProviderDescriptorSummary* provider, const TrayInk& ink, const QPalette& palette);
};

// Where the parts of a slot go, in device-independent pixels from the slot's top left.
struct TrayIconLayout {
    static constexpr double minimumDigitHeight = 9;
    // Below the minimum only where the narrowest figure still overruns its box.
    static constexpr double smallestDigitHeight = 7;

    QRectF symbol;            // empty without a symbol; a monogram's disc without one
    QRectF mark;              // the monogram beside the symbol; empty without one
    QRectF figure;            // the digits' box: its bottom is the baseline
    QRectF gauge;             // empty without a share
    bool gaugeAcross = false; // a bar across the slot in place of the figure, else upright beside it

    // `hasSymbol` counts a monogram's disc; `besideMark` makes room for a letter beside the symbol.
    static TrayIconLayout make(QSizeF slot, bool hasSymbol, bool hasText, bool hasShare, bool besideMark = false);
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
