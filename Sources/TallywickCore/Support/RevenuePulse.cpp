// Live revenue figures: hourly binning of today's events and the change against yesterday.
#include "Support/RevenuePulse.hpp"

namespace tw {

std::optional<double> RevenuePulse::change(double today) const {
    if (!sameTimeYesterday || !(*sameTimeYesterday > 0)) {
        return std::nullopt;
    }
    return (today - *sameTimeYesterday) / *sameTimeYesterday;
}

} // namespace tw
