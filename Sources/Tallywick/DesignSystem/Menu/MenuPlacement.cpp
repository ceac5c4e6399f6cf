// Menu placement.
#include "DesignSystem/Menu/MenuPlacement.hpp"

#include <algorithm>

namespace tw {
namespace {

// Picks the bounds a menu must stay in, turns it to the other side of its anchor if it overruns
// them vertically, then clamps both axes.
int clamped(int value, int low, int length, int size) {
    // For a menu larger than the bounds the upper limit would fall below the lower one, which
    // std::clamp forbids; the max pins it to the top or left edge.
    return std::clamp(value, low, std::max(low, low + length - size));
}

} // namespace

QPoint MenuPlacement::origin(const QRect& wanted, const QRect& window, const QRect& screen,
                             const std::optional<QRect>& anchor) {
    if (screen.isEmpty()) {
        return wanted.topLeft();
    }
    QRect bounds = screen;
    const QRect inner = window.intersected(screen);
    if (!inner.isEmpty() && wanted.width() <= inner.width() && wanted.height() <= inner.height()) {
        bounds = inner;
    }
    int y = wanted.y();
    const int height = wanted.height();
    if (anchor) {
        const bool pastBottom = y + height > bounds.y() + bounds.height();
        const bool pastTop = y < bounds.y();
        const int above = anchor->y() - height;
        const int below = anchor->y() + anchor->height();
        // In bounds 0 to 800, a 200 high menu at 730 under an anchor at 700 moves to 500.
        if (pastBottom && above >= bounds.y()) {
            y = above;
        } else if (pastTop && below + height <= bounds.y() + bounds.height()) {
            y = below;
        }
    }
    return {clamped(wanted.x(), bounds.x(), bounds.width(), wanted.width()),
            clamped(y, bounds.y(), bounds.height(), height)};
}

} // namespace tw
