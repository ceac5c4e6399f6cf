// Usage bar rules.
#include "DesignSystem/UsageBarLayout.hpp"

#include "Foundation/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace tw::detail {

double UsageBarLayout::fillWidth(double percent, double trackWidth, double height) {
    const double ratio = std::isnan(percent) ? 0.0 : percent / 100;
    const double width = ratio < 1 ? ratio * trackWidth : trackWidth;
    return width >= height ? width : height;
}

std::string UsageBarLayout::accessibleLabel(std::optional<double> percent) {
    if (!percent) {
        return "no limit reported";
    }
    // Callers pass finite percents; anything else is spoken as the nearest whole number there is.
    return std::to_string(truncInt64(*percent)) + " percent used";
}

} // namespace tw::detail
