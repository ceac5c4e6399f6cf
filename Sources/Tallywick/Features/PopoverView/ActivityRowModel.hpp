// What the live-activity row says and when its dot pulses, decided without a display.
#pragma once

#include "Support/Model/ProviderActivity.hpp"

#include <string>

namespace tw {

struct ActivityRowModel {
    std::string text;
    // A live activity draws a green dot and primary text; an idle one a faded dot and tertiary text.
    bool isActive = false;

    static ActivityRowModel make(const ProviderActivity& activity);

    // Whether the dot pulses after each event of the row's life. Reduce Motion never lets it pulse.
    static bool pulsesOnAppear(bool isActive, bool reduceMotion) { return isActive && !reduceMotion; }
    static bool pulsesAfterChange(bool isActive, bool reduceMotion) { return !reduceMotion && isActive; }

    bool operator==(const ActivityRowModel&) const = default;
};

} // namespace tw
