// The compositing manager's selection, looked up through xcb on the connection Qt already holds.
#include "AppKit/WindowCompositing.hpp"

#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

namespace tw {
namespace {

// Decides whether transparent window pixels can be relied on. translucentWindows() takes a pinned
// override first, then goes by platform: anything but xcb counts as translucent, while on xcb some
// client must own the compositor selection of the screen that screenOf() reads from DISPLAY. The
// override is the only state kept between calls.
std::optional<bool>& override_() {
    static std::optional<bool> value;
    return value;
}

// Makes two blocking round trips, name to atom and atom to owner; a failed reply counts as no
// compositor.
bool compositorOwnsSelection(xcb_connection_t* connection, int screen) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    // With only_if_exists set, an atom nobody ever interned comes back as none: no compositor ever ran.
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

int WindowCompositing::screenOf(std::string_view display) {
    // Starting at the last colon keeps dots in the host name out of the search: "my.host:1.2"
    // gives 2.
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return 0;
    }
    const size_t dot = display.find('.', colon);
    if (dot == std::string_view::npos) {
        return 0;
    }
    int screen = 0;
    const std::string_view digits = display.substr(dot + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), screen);
    // The whole rest must be a number: "2x", an overflowing value and "-1", which from_chars does
    // parse, all fall back to 0.
    return error == std::errc() && end == digits.data() + digits.size() && screen >= 0 ? screen : 0;
}

bool WindowCompositing::translucentWindows() {
    // This tests whether an override is set, not its value, so a pinned false is returned as well.
    if (override_()) {
        return *override_();
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    // On xcb without a connection nobody can be asked, so the cautious answer is no translucency.
    if (connection == nullptr) {
        return false;
    }
    return compositorOwnsSelection(connection, screenOf(qEnvironmentVariable("DISPLAY").toStdString()));
}

void WindowCompositing::setOverride(std::optional<bool> value) {
    override_() = value;
}

} // namespace tw
