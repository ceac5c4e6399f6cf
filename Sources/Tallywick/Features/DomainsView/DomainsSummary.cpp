// Domains row texts.
#include "Features/DomainsView/DomainsSummary.hpp"

#include "Features/DomainsView/DomainsBoardModel.hpp"
#include "Foundation/Calendar.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/Formatting.hpp"

namespace tw::detail {

std::string DomainsSummary::subtitleText(size_t domains, size_t due) {
    std::string text = Formatting::amount(static_cast<double>(domains), UsageUnit::domains) + " \u00B7 ";
    if (due > 0) {
        return text + std::to_string(due) + " due in " + std::to_string(DomainBoard::dueDays) + " days";
    }
    return text + "none due soon";
}

DomainsSummary DomainsSummary::make(const DomainBoard& board, Date now, const Calendar& calendar) {
    DomainsSummary summary;
    const auto daysLeft = DomainsBoardModel::daysLeft(board.entries, now, calendar);
    size_t due = 0;
    for (const auto& days : daysLeft) {
        due += days && *days <= DomainBoard::dueDays ? 1 : 0;
    }
    summary.subtitle = subtitleText(board.entries.size(), due);
    // The board's first entry expires soonest; acknowledged domains never set the badge.
    const std::optional<int64_t> days = daysLeft.empty() ? std::nullopt : daysLeft.front();
    // A registrar waiting for a key outranks any date, also one that still lists its old domains.
    if (board.needsUserAction()) {
        summary.badge = "fix";
        summary.badgeColor = DomainColor::error;
        return summary;
    }
    if (!days) {
        summary.badge = "\u2014";
    } else if (*days < 0) {
        summary.badge = "expired";
    } else {
        summary.badge = std::to_string(*days) + "d";
    }
    summary.badgeColor = DomainDays::color(days);
    return summary;
}

} // namespace tw::detail
