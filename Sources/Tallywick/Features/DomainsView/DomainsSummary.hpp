// The overview's domains row without Qt: how many domains and how many are due (the subtitle), and
// the badge with the most urgent figure and its colour.
#pragma once

#include "Features/DomainsView/DomainDays.hpp"
#include "Support/Model/DomainBoard.hpp"

#include <cstddef>
#include <string>

namespace tw {
class Calendar;
}

namespace tw::detail {

struct DomainsSummary {
    std::string subtitle;
    std::string badge;
    DomainColor badgeColor = DomainColor::tertiaryText;

    static DomainsSummary make(const DomainBoard& board, Date now, const Calendar& calendar);
    // "12 domains · 3 due in 30 days", "1 domain · none due soon".
    static std::string subtitleText(size_t domains, size_t due);

    bool operator==(const DomainsSummary&) const = default;
};

} // namespace tw::detail
