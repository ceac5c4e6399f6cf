// A preset row is a menu row: it draws and measures itself as every menu's rows do.
#include "DesignSystem/SpendWindow/PresetRow.hpp"

#include "DesignSystem/Menu/MenuRowLook.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QPainter>

#include <cmath>
#include <utility>

namespace tw {
namespace {

detail::MenuRowLook::Row rowOf(const QString& title, bool isOn, bool hovering, bool enabled) {
    detail::MenuRowLook::Row row;
    row.title = title;
    row.checked = isOn;
    row.highlighted = hovering;
    row.enabled = enabled;
    return row;
}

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
    const QSizeF size = detail::MenuRowLook::size(rowOf(text(), isOn_, false, true), font(), 0);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize PresetRow::minimumSizeHint() const {
    return sizeHint();
}

void PresetRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    detail::MenuRowLook::paint(painter, rect(), rowOf(text(), isOn_, hovering_ || hasFocus(), isEnabled()), font(),
                               palette(), devicePixelRatioF());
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
