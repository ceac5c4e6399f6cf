// Appearance from the palette; callers ask again on every paint, so a palette change needs no rebuild.
#include "AppKit/Appearance.hpp"

#include <QApplication>
#include <QWidget>

namespace tw {

bool Appearance::isDark(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

bool Appearance::isDark(const QWidget* widget) {
    return isDark(widget != nullptr ? widget->palette() : QApplication::palette());
}

QColor Appearance::accentColor(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Highlight);
}

} // namespace tw
