// System colour values per appearance.
#include "AppKit/SystemColors.hpp"

#include "AppKit/Appearance.hpp"

namespace tw {

// Each colour is chosen afresh by asking Appearance::isDark about the palette passed in, so
// nothing is cached and a changed palette counts from the next call.
QColor SystemColors::orange(const QPalette& palette) {
    return Appearance::isDark(palette) ? QColor::fromRgbF(1.0f, 0.62f, 0.04f) : QColor::fromRgbF(1.0f, 0.58f, 0.0f);
}

QColor SystemColors::orangeText(const QPalette& palette) {
    // Dark appearance reuses orange() itself, so a change there also changes this text.
    return Appearance::isDark(palette) ? orange(palette) : QColor(0xb3, 0x5c, 0x00);
}

QColor SystemColors::blue(const QPalette& palette) {
    return Appearance::isDark(palette) ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor SystemColors::purple(const QPalette& palette) {
    return Appearance::isDark(palette) ? QColor(191, 90, 242) : QColor(175, 82, 222);
}

} // namespace tw
