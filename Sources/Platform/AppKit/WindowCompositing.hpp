// Whether the desktop composites windows, so that a window's transparent pixels show what lies
// behind it. On X11 that holds while a client owns the `_NET_WM_CM_S<screen>` selection (the claim
// every compositing manager makes), asked over Qt's own xcb connection; Wayland always composites,
// and the offscreen platform draws into images that keep their alpha. Without it, the transparent
// corners of a rounded window show black, so floating surfaces draw square there.
#pragma once

#include <optional>
#include <string_view>

namespace tw {

struct WindowCompositing {
    // Asked anew on every call (a compositor may start or stop while the program runs).
    static bool translucentWindows();
    // Replaces the answer while set (tests pin it); nullopt asks the desktop again.
    static void setOverride(std::optional<bool> value);
    // The screen part of an X display name (":0" is 0, "host:1.2" is 2).
    static int screenOf(std::string_view display);
    // The corner radius a floating window can show: `radius` where windows can be translucent, else 0.
    static double cornerRadius(double radius, bool translucent) { return translucent ? radius : 0; }
};

} // namespace tw
