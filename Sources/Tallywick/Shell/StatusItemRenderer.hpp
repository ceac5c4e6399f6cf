// The tray item's picture: a symbol and a short text side by side on a 22 px strip, in the tint's
// colour or, untinted, in the panel's text colour (trays have no template images to recolour).
#pragma once

#include <QColor>
#include <QImage>

#include <optional>
#include <string_view>

namespace tw {

struct StatusItemRenderer {
    // A null image when the symbol name is unknown, or empty with no text.
    static QImage makeImage(std::string_view symbolName, std::string_view text, std::optional<QColor> tint,
                            const QColor& ink, double devicePixelRatio = 2.0);
};

} // namespace tw
