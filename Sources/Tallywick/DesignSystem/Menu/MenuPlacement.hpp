// Where a floating menu or popover goes once its size is known: inside the window it opens from when
// it fits there (a menu of the popover stays within the popover), else inside the screen's available
// area. Running past an edge, it turns to the other side of the control that opened it when there is
// room there, and is otherwise pushed back inside.
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace tw {

struct MenuPlacement {
    // `wanted` is where the menu would go, in global coordinates; `window` the opening window's frame
    // (empty for none); `screen` the available area (empty when unknown: the menu stays as wanted);
    // `anchor` the control the menu hangs from, when one did.
    static QPoint origin(const QRect& wanted, const QRect& window, const QRect& screen,
                         const std::optional<QRect>& anchor = std::nullopt);
};

} // namespace tw
