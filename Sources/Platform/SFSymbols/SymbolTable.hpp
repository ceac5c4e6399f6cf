// Named symbol images for the views: the symbol names the design uses map to our own line drawings,
// kept as SVG resources (Symbols/<name>.svg) and rendered with Qt Svg in one colour.
#pragma once

#include <QColor>
#include <QImage>

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// How heavy the strokes are drawn, named like the font weights the symbols stand beside.
enum class SymbolWeight { regular, medium, semibold, bold };

struct SymbolTable {
    // True when `name` has a drawing; the empty name and unknown names have none.
    static bool contains(std::string_view name);
    // Every name with a drawing, in ascending order.
    static std::vector<std::string> names();
    // The side of the square a symbol occupies beside text of `pointSize` pixels.
    static double boxSize(double pointSize);
    // The symbol drawn in `color` in a square of boxSize(pointSize) device-independent pixels, at
    // `devicePixelRatio`; a null image for an unknown or empty name. Black in a drawing is ink, white
    // inside a filled shape cuts it out. Strokes are drawn at least `minimumStroke` device pixels wide,
    // where a weight's own would be thinner at this size. Safe from any thread; repeated requests come
    // from a cache.
    static QImage image(std::string_view name, double pointSize, const QColor& color,
                        SymbolWeight weight = SymbolWeight::regular, double devicePixelRatio = 1.0,
                        double minimumStroke = 0);
};

} // namespace tw
