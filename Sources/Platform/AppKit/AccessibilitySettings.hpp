// The two accessibility settings the views follow. Reduce Motion is the desktop's animation switch
// (org.gnome.desktop.interface enable-animations, read through the XDG settings portal); without a
// portal it is off. Linux has no Reduce Transparency setting, so it is always off.
#pragma once

#include <optional>

class QVariant;

namespace tw {

struct AccessibilitySettings {
    // Read from the portal once, on first use from the GUI thread; later changes are not followed.
    static bool reduceMotion();
    static bool reduceTransparency();
    // Replaces the portal's answer while set (tests and the design gallery pin it); nullopt restores it.
    static void setReduceMotionOverride(std::optional<bool> value);
    // The portal's reply for enable-animations, however deeply it is wrapped in variants, as the
    // Reduce Motion value: true when animations are off, nullopt when the reply holds no Boolean.
    static std::optional<bool> reduceMotionFromReply(const QVariant& reply);
};

} // namespace tw
