// How every row of a floating menu looks, whichever widget shows it: the title in the body font, a
// shortcut after it in the secondary colour, a checkmark in the accent colour at the trailing edge,
// a chevron for a submenu, and a faint rounded highlight behind the whole row while the pointer or
// the keyboard is on it. A disabled row draws its title in the tertiary colour and never lights up.
// Separators are a hairline with space above and below.
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

class QPainter;
class QPalette;
class QRectF;

namespace tw::detail {

struct MenuRowLook {
    static constexpr double sidePadding = 8;
    static constexpr double verticalPadding = 5;
    static constexpr double checkmarkSize = 10;
    static constexpr double chevronSize = 8;
    // Between the title, the shortcut, the checkmark and the chevron.
    static constexpr double spacing = 8;
    static constexpr double highlightRadius = 5;
    static constexpr double highlightOpacity = 0.08;
    // Above and below a separator's hairline.
    static constexpr double separatorSpace = 4;

    struct Row {
        QString title;
        QString shortcut;
        bool checked = false;
        // Rows of a menu with checkable rows keep the checkmark's room, so their shortcuts line up.
        bool reservesCheck = false;
        bool enabled = true;
        bool highlighted = false;
        bool hasSubmenu = false;
    };

    // The row's natural size; `shortcutWidth` is the room kept for shortcuts (the widest of the menu),
    // 0 for a menu without any.
    static QSizeF size(const Row& row, const QFont& font, double shortcutWidth);
    static double separatorHeight() { return 2 * separatorSpace + 1; }

    static void paint(QPainter& painter, const QRectF& rect, const Row& row, const QFont& font, const QPalette& palette,
                      double devicePixelRatio);
    static void paintSeparator(QPainter& painter, const QRectF& rect, const QPalette& palette);
};

} // namespace tw::detail
