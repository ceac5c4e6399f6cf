// Row drawing: 8 px in from the sides and 5 px from top and bottom, the checkmark 10 px semibold.
#include "DesignSystem/SpendWindow/PresetRow.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tw {
namespace {

constexpr double sidePadding = 8;
constexpr double verticalPadding = 5;
constexpr double checkmarkSize = 10;
// The space a row keeps between its title and the checkmark.
constexpr double spacing = 8;

} // namespace

PresetRow::PresetRow(const QString& title, bool isOn, std::function<void()> action, QWidget* parent)
    : SelectableButton(parent)
    , isOn_(isOn) {
    setText(title);
    setAccessibleName(title);
    setFont(Tokens::Typography::body());
    // Reachable from the keyboard (Space picks it); like every row here it draws no focus ring.
    setFocusPolicy(Qt::TabFocus);
    setSelectedForAccessibility(isOn);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

QSize PresetRow::sizeHint() const {
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(text()) + 2 * sidePadding;
    if (isOn_) {
        width += spacing + SymbolTable::boxSize(checkmarkSize);
    }
    const double height = std::max(metrics.height(), SymbolTable::boxSize(checkmarkSize)) + 2 * verticalPadding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize PresetRow::minimumSizeHint() const {
    return sizeHint();
}

void PresetRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    if (hovering_) {
        detail::Shapes::fill(painter, bounds, 5, Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.08));
    }
    const QRectF inner = bounds.adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    double textRight = inner.right();
    if (isOn_) {
        const double side = SymbolTable::boxSize(checkmarkSize);
        const QImage mark = SymbolTable::image("checkmark", checkmarkSize, Appearance::accentColor(palette()),
                                               SymbolWeight::semibold, devicePixelRatioF());
        const QRectF box(inner.right() - side, inner.center().y() - side / 2, side, side);
        painter.drawImage(box, mark);
        textRight = box.left() - spacing;
    }
    painter.setFont(font());
    painter.setPen(Tokens::Colors::primary(palette()));
    const QRectF textRect(inner.left(), inner.top(), std::max(0.0, textRight - inner.left()), inner.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

void PresetRow::enterEvent(QEnterEvent* event) {
    SelectableButton::enterEvent(event);
    setHovering(true);
}

void PresetRow::leaveEvent(QEvent* event) {
    SelectableButton::leaveEvent(event);
    setHovering(false);
}

void PresetRow::hideEvent(QHideEvent* event) {
    SelectableButton::hideEvent(event);
    // A row hidden under the pointer gets no leave event; it must not come back highlighted.
    setHovering(false);
}

void PresetRow::setHovering(bool hovering) {
    if (hovering != hovering_) {
        hovering_ = hovering;
        update();
    }
}

} // namespace tw
