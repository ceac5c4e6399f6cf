// What a usage bar shows, decided without a display: the width of its fill and what a screen reader
// hears.
#pragma once

#include <optional>
#include <string>

namespace tw::detail {

struct UsageBarLayout {
    // percent / 100 of the track, the whole track from 100 % on, never narrower than the bar is high
    // (a bar at or below 0 % shows a circle). A percent that is not a number counts as 0.
    static double fillWidth(double percent, double trackWidth, double height);
    // "no limit reported" without a percent, else "<n> percent used" with the percent cut toward zero.
    static std::string accessibleLabel(std::optional<double> percent);
};

} // namespace tw::detail
