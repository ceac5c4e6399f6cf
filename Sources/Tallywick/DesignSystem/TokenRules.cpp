// Token rules.
#include "DesignSystem/TokenRules.hpp"

#include <algorithm>
#include <cmath>

namespace tw::detail {

double TokenRules::popoverMaxHeight(std::optional<double> visibleFrameHeight) {
    constexpr double popoverChrome = 150;
    double height = 630;
    // A height that is infinite or not a number is treated like a missing one and keeps 630.
    if (visibleFrameHeight && std::isfinite(*visibleFrameHeight)) {
        // A height of 900 leaves 630; 1080 leaves 810, cut to 760; 500 leaves 230, raised to 260.
        height = *visibleFrameHeight - popoverChrome - 120;
    }
    return std::max(std::min(height, 760.0), 260.0);
}

TokenRules::RGB TokenRules::providerRGB(uint32_t hex) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

} // namespace tw::detail
