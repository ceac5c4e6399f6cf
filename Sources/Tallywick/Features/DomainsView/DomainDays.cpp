// Days-left wording and colour.
#include "Features/DomainsView/DomainDays.hpp"

#include <cmath>
#include <limits>

namespace tw {
namespace {

// Months of 30.4 days, halves rounded up (days are positive here). Integer arithmetic keeps 76 days
// at exactly 2.5 months, which a division by the inexact 30.4 would blur.
int64_t months(int64_t days) {
    if (days <= (std::numeric_limits<int64_t>::max() - 152) / 10) {
        return (days * 10 + 152) / 304;
    }
    return static_cast<int64_t>(std::round(static_cast<double>(days) / 30.4));
}

} // namespace

std::string DomainDays::long_(int64_t days) {
    if (days < 0) {
        return "expired";
    }
    if (days == 0) {
        return "today";
    }
    if (days == 1) {
        return "1 day";
    }
    if (days >= 60) {
        return std::to_string(months(days)) + " months";
    }
    return std::to_string(days) + " days";
}

detail::DomainColor DomainDays::color(std::optional<int64_t> days) {
    if (!days) {
        return detail::DomainColor::tertiaryText;
    }
    if (*days < 8) {
        return detail::DomainColor::critical;
    }
    if (*days <= 30) {
        return detail::DomainColor::warning;
    }
    return detail::DomainColor::secondaryText;
}

} // namespace tw
