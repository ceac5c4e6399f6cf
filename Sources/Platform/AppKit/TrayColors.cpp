// The tray's published colours over xcb, and the panel's colour from the screen's pixels.
#include "AppKit/TrayColors.hpp"

#include "AppKit/WindowCompositing.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace tw {
namespace {

// Finds a tray colour in two independent ways, both of which give nothing when they cannot tell.
// published() looks up the window that owns the tray selection, reads its colour property and
// hands the numbers to foreground(); behind() grabs an item's rectangle from the screen and hands
// the picture to edgeColour(). No result is kept, so each call asks again. The xcb replies are
// malloc'd, which is why Reply releases them with std::free.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    // The 1 is only_if_exists: a name no client has interned yields none instead of creating an
    // atom. A failed request ends as none too, so callers test one value.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

std::optional<QColor> TrayColors::foreground(std::span<const uint32_t> property) {
    if (property.size() != 12) {
        return std::nullopt;
    }
    // Values are capped at 0xffff before the low byte is dropped: 0x8000 gives 128, and 0x12345
    // gives 255 instead of 291, which QColor would not accept.
    const auto channel = [](uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, 0xffff) >> 8); };
    return QColor(channel(property[0]), channel(property[1]), channel(property[2]));
}

std::optional<QColor> TrayColors::published() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return std::nullopt;
    }
    // Each X screen has its own tray selection: with DISPLAY ":0.1" the name ends in S1.
    const int screen = WindowCompositing::screenOf(qEnvironmentVariable("DISPLAY").toStdString());
    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    const xcb_atom_t colours = atom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colours == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const Reply<xcb_get_property_reply_t> value(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, owner->owner, colours, XCB_ATOM_CARDINAL, 0, 12), nullptr),
        &std::free);
    // A window without the property still gets a reply, with type none and format 0, so the reply
    // alone proves nothing.
    if (!value || value->format != 32 || value->type != XCB_ATOM_CARDINAL) {
        return std::nullopt;
    }
    // The length comes in bytes: 48 / 4 gives the twelve values foreground() insists on.
    const int length = xcb_get_property_value_length(value.get()) / 4;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(value.get()));
    // The span points into the reply, which stays alive until foreground() has returned its own
    // copy.
    return foreground(std::span<const uint32_t>(data, static_cast<size_t>(std::max(length, 0))));
}

std::optional<QColor> TrayColors::edgeColour(const QImage& image) {
    if (image.width() < 3 || image.height() < 3) {
        return std::nullopt;
    }
    std::map<QRgb, int> counts;
    int ring = 0;
    const auto count = [&](int x, int y) {
        // Alpha is forced to opaque so that pixels differing only in alpha count as one colour.
        ++counts[image.pixel(x, y) | 0xff000000U];
        ++ring;
    };
    for (int x = 0; x < image.width(); ++x) {
        count(x, 0);
        count(x, image.height() - 1);
    }
    // The rows above already counted the corners, so the columns leave out the first and last row:
    // a 22 by 22 image has a ring of 44 + 40 = 84 pixels.
    for (int y = 1; y + 1 < image.height(); ++y) {
        count(0, y);
        count(image.width() - 1, y);
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // In a ring of 84, 28 equal pixels are enough (28 * 3 = 84) and 27 are not. On a tie the
    // lowest colour value wins, as the map is sorted.
    if (most == counts.end() || most->second * 3 < ring) {
        return std::nullopt;
    }
    return QColor::fromRgb(most->first);
}

std::optional<QColor> TrayColors::behind(const QRect& geometry) {
    if (geometry.isEmpty()) {
        return std::nullopt;
    }
    QScreen* screen = QGuiApplication::screenAt(geometry.center());
    if (screen == nullptr) {
        return std::nullopt;
    }
    // The whole screen's window (id 0) in the screen's own coordinates: what the panel shows there.
    const QRect local = geometry.translated(-screen->geometry().topLeft());
    const QPixmap shot = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
    // A failed grab gives a null image of width 0, which edgeColour() answers with nothing.
    return edgeColour(shot.toImage());
}

} // namespace tw
