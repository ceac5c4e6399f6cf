// The light or dark appearance and the accent colour a view draws in, read from its Qt palette:
// Qt 6.4 has no colour-scheme query and no accent role, so a window colour darker than middle grey
// means dark and the highlight colour is the accent.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace tw {

struct Appearance {
    // True when the palette's window colour has a lightness below one half.
    static bool isDark(const QPalette& palette);
    // The appearance of the palette the widget draws with now (the application's without a widget).
    static bool isDark(const QWidget* widget);
    static QColor accentColor(const QPalette& palette);
};

} // namespace tw
