// The recap's palettes.
#include "Support/Recap/WrappedPalette.hpp"

namespace tw {

// The values are positional: base, the three blobs, ink, glow. Reordering the struct's members
// would silently swap colours, as most of them share one type.
WrappedPalette WrappedPalette::for_(WrappedRecap::Kind kind) {
    using K = WrappedRecap::Kind;
    switch (kind) {
    case K::revenue:
    case K::bestDay:
        return {{0.01, 0.10, 0.08},
                {{{0.10, 0.85, 0.55}, {0.00, 0.55, 0.75}, {0.75, 0.95, 0.30}}},
                {0.55, 1.0, 0.75},
                {0.10, 0.90, 0.55}};
    case K::tokens:
        return {{0.07, 0.02, 0.16},
                {{{0.60, 0.25, 1.0}, {1.0, 0.30, 0.75}, {0.25, 0.40, 1.0}}},
                {0.85, 0.70, 1.0},
                {0.70, 0.35, 1.0}};
    case K::stack:
        return {{0.14, 0.04, 0.03},
                {{{1.0, 0.45, 0.20}, {1.0, 0.25, 0.45}, {1.0, 0.75, 0.20}}},
                {1.0, 0.80, 0.60},
                {1.0, 0.45, 0.20}};
    case K::payback:
        return {{0.12, 0.09, 0.00},
                {{{1.0, 0.80, 0.20}, {1.0, 0.50, 0.10}, {0.60, 1.0, 0.40}}},
                {1.0, 0.88, 0.50},
                {1.0, 0.80, 0.20}};
    case K::intro:
    // Both leave the switch for the palette at the end, which also answers for a value outside the
    // enumeration.
    case K::outro:
        break;
    }
    return {{0.03, 0.05, 0.14},
            {{{0.18, 0.48, 1.0}, {0.55, 0.30, 1.0}, {0.10, 0.80, 0.90}}},
            {0.60, 0.78, 1.0},
            {0.18, 0.48, 1.0}};
}

// Each channel is shifted down and masked to 8 bits, so bits above the lowest 24 are ignored.
// 0xFF8000 becomes 1.0, about 0.502 and 0.
WrappedPalette::RGB WrappedPalette::fromHex(uint32_t hex) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

} // namespace tw
