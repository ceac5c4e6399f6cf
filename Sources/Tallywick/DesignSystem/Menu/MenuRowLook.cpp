// Menu row drawing, laid out from the trailing edge: chevron, checkmark, shortcut, then the title in
// what is left, cut with an ellipsis when the row is too narrow.
#include "DesignSystem/Menu/MenuRowLook.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QRectF>

#include <algorithm>

namespace tw::detail {

// Measures and paints one menu row, and paints separators. paint() keeps a right edge that moves
// left past each trailing item, and the title gets what remains. size() adds up the same paddings,
// gaps and symbol boxes, so the two must change together or titles are cut short.
QSizeF MenuRowLook::size(const Row& row, const QFont& font, double shortcutWidth) {
    const QFontMetricsF metrics(font);
    double width = 2 * sidePadding + metrics.horizontalAdvance(row.title);
    // The shortcut's gap is doubled, as in paint(): a 100 wide title with a 40 wide shortcut and
    // no symbols needs 16 + 100 + 16 + 40 = 172.
    if (shortcutWidth > 0) {
        width += 2 * spacing + shortcutWidth;
    }
    if (row.checked || row.reservesCheck) {
        width += spacing + SymbolTable::boxSize(checkmarkSize);
    }
    if (row.hasSubmenu) {
        width += spacing + SymbolTable::boxSize(chevronSize);
    }
    // The checkmark's box counts even in rows without one, so all rows in one font get the same
    // height.
    const double height = std::max(metrics.height(), SymbolTable::boxSize(checkmarkSize)) + 2 * verticalPadding;
    return {width, height};
}

void MenuRowLook::paint(QPainter& painter, const QRectF& rect, const Row& row, const QFont& font,
                        const QPalette& palette, double devicePixelRatio) {
    painter.save();
    const QColor primary = Tokens::Colors::primary(palette);
    if (row.highlighted && row.enabled) {
        Shapes::fill(painter, rect, highlightRadius, Tokens::Colors::withOpacity(primary, highlightOpacity));
    }
    const QRectF inner = rect.adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    double right = inner.right();
    // Draws a symbol ending at the current right edge, then moves that edge past it and one gap.
    // The order of calls is therefore the order on screen, from right to left.
    const auto symbolAt = [&](std::string_view name, double pointSize, const QColor& color, SymbolWeight weight) {
        const double side = SymbolTable::boxSize(pointSize);
        const QRectF box(right - side, inner.center().y() - side / 2, side, side);
        painter.drawImage(box, SymbolTable::image(name, pointSize, color, weight, devicePixelRatio));
        right = box.left() - spacing;
    };
    const QColor secondary =
        row.enabled ? Tokens::Colors::secondaryText(palette) : Tokens::Colors::tertiaryText(palette);
    if (row.hasSubmenu) {
        symbolAt("chevron.right", chevronSize, secondary, SymbolWeight::semibold);
    }
    if (row.checked) {
        const QColor accent = row.enabled ? Appearance::accentColor(palette) : Tokens::Colors::tertiaryText(palette);
        symbolAt("checkmark", checkmarkSize, accent, SymbolWeight::semibold);
    } else if (row.reservesCheck) {
        // Skips exactly what a drawn checkmark would use up, so checked and unchecked rows place
        // their shortcuts at the same edge.
        right -= SymbolTable::boxSize(checkmarkSize) + spacing;
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    if (!row.shortcut.isEmpty()) {
        const double width = metrics.horizontalAdvance(row.shortcut);
        painter.setPen(secondary);
        painter.drawText(QRectF(right - width, inner.top(), width + 1, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, row.shortcut);
        // Later text must start from the edge left by the shortcut, with the same double gap that
        // size() allows for.
        right -= width + 2 * spacing;
    }
    painter.setPen(row.enabled ? primary : Tokens::Colors::tertiaryText(palette));
    // In a very narrow row the trailing items can pass the left padding; the width then stops at
    // zero instead of turning negative.
    const QRectF titleRect(inner.left(), inner.top(), std::max(0.0, right - inner.left()), inner.height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(row.title, Qt::ElideRight, titleRect.width()));
    painter.restore();
}

void MenuRowLook::paintSeparator(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    // The line is placed from the top: in a rectangle of separatorHeight(), 9, it covers 4 to 5
    // and leaves 4 below, while a taller one leaves the surplus underneath.
    const double y = rect.top() + separatorSpace;
    painter.fillRect(QRectF(rect.left(), y, rect.width(), 1), Tokens::Colors::separator(palette));
}

} // namespace tw::detail
