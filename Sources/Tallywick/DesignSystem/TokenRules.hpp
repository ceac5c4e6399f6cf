// The token values that are rules rather than constants: the popover's height limit for a screen
// and the colour a provider's 0xRRGGBB number stands for. Qt-free.
#pragma once

#include <cstdint>
#include <optional>

namespace tw::detail {

struct TokenRules {
    // The visible height of the main screen less the popover's chrome (150) and 120, kept within
    // 260 to 760; 630 when there is no screen.
    static double popoverMaxHeight(std::optional<double> visibleFrameHeight);

    struct RGB {
        double red = 0;
        double green = 0;
        double blue = 0;
        bool operator==(const RGB&) const = default;
    };
    // Bits 16-23, 8-15 and 0-7 as shares of 255; the top byte is ignored.
    static RGB providerRGB(uint32_t hex);
};

} // namespace tw::detail
