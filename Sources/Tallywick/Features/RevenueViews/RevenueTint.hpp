// The colours the revenue views choose between, named as the design's tokens so the rules that pick
// them stay free of Qt; the views resolve them against the palette they paint with.
#pragma once

#include <cstdint>

namespace tw {

enum class RevenueTint : uint8_t { primary, secondaryText, tertiaryText, success, error, accent, orange };

} // namespace tw
