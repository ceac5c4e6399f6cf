// The colours of a recap slide by its kind: the canvas base, three drifting blobs, the ink of the
// kicker line and the glow behind the counting figure. sRGB components from 0 to 1, fully opaque.
#pragma once

#include "Support/Recap/WrappedRecap.hpp"

#include <array>

namespace tw {

struct WrappedPalette {
    struct RGB {
        double red = 0;
        double green = 0;
        double blue = 0;
        bool operator==(const RGB&) const = default;
    };

    RGB base;
    std::array<RGB, 3> blobs;
    RGB ink;
    RGB glow;

    static WrappedPalette for_(WrappedRecap::Kind kind);
    // 0xRRGGBB as sRGB components.
    static RGB fromHex(uint32_t hex);

    bool operator==(const WrappedPalette&) const = default;
};

} // namespace tw
