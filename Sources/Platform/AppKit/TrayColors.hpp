// What the desktop's XEmbed tray tells or shows of its colours, so the items can be drawn to stand
// out on it. A tray may publish the colour its icons should use (`_NET_SYSTEM_TRAY_COLORS` on the
// window that owns the `_NET_SYSTEM_TRAY_S<screen>` selection, asked through xcb on Qt's own
// connection); where it does not, the panel's colour is read from the screen around an item that
// is already in place, whose edge the item leaves clear.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <span>

namespace tw {

struct TrayColors {
    // The tray's foreground colour, where the tray on this display publishes one.
    static std::optional<QColor> published();
    // The foreground of a `_NET_SYSTEM_TRAY_COLORS` value: twelve 16-bit channels, red, green and
    // blue of the foreground, error, warning and success colours. Nothing for any other length.
    static std::optional<QColor> foreground(std::span<const uint32_t> property);

    // The panel's colour around the item at `geometry` on screen (global, device-independent).
    static std::optional<QColor> behind(const QRect& geometry);
    // The colour most of the image's outermost ring of pixels has (a tray item leaves its edge
    // clear, so that ring shows the panel); nothing when no colour holds a third of the ring.
    static std::optional<QColor> edgeColour(const QImage& image);
};

} // namespace tw
