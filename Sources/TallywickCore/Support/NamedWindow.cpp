// The used share of a quota window.
#include "Support/NamedWindow.hpp"

namespace tw {

namespace detail {

std::optional<double> usedPercentOf(double used, std::optional<double> limit) {
    // Written as "not greater" so that a NaN limit gives absent rather than slipping through.
    if (!limit || !(*limit > 0)) {
        return std::nullopt;
    }
    const double percent = used / *limit * 100;
    if (!(percent >= 0)) {
        return 0.0; // negative, or NaN from a NaN or infinite operand
    }
    return percent > 100 ? 100.0 : percent;
}

} // namespace detail

std::optional<double> NamedWindow::usedPercent() const {
    return detail::usedPercentOf(used, limit);
}

} // namespace tw
