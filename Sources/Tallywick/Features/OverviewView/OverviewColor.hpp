// The colours the overview's rules choose, by name, so that the rules stay free of the widget toolkit;
// the views turn a name into a colour of the palette they paint with.
#pragma once

#include <cstdint>

namespace tw::detail {

enum class OverviewColor : uint8_t {
    primaryText,
    secondaryText,
    tertiaryText,
    success,
    error,
    // The palette's accent, also the neutral severity.
    accent,
    orange,
    warning,
    critical,
    // Money out in the chart and a falling revenue.
    spend,
};

} // namespace tw::detail
