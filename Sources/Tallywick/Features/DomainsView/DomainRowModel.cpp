// Domain row texts.
#include "Features/DomainsView/DomainRowModel.hpp"

#include "Support/Model/Formatting.hpp"

namespace tw::detail {

// Turns a board entry into the strings, colour choice and opacity a row draws. The acknowledged
// flag switches the control's symbol, tooltip and menu title together, and all three name what a
// click would do next, not the present state. The expiry tooltip is built separately, from the
// domain record alone.
DomainRowModel DomainRowModel::make(const DomainBoard::Entry& entry, std::optional<int64_t> daysLeft,
                                    bool showsRegistrar, bool isAcknowledged) {
    DomainRowModel row;
    row.name = entry.domain.name;
    if (showsRegistrar) {
        row.registrar = entry.registrar;
    }
    row.daysText = daysLeft ? DomainDays::long_(*daysLeft) : "pending";
    // An acknowledged domain no longer warns, so its days stay quiet whatever they say.
    row.daysColor = isAcknowledged ? DomainColor::tertiaryText : DomainDays::color(daysLeft);
    // An unset auto-renew value counts as off, so the mark needs a value that is present and true.
    row.showsAutoRenew = entry.domain.autoRenew.value_or(false);
    row.toggleSymbol = isAcknowledged ? "arrow.uturn.backward.circle" : "checkmark.circle";
    row.toggleTooltip = isAcknowledged ? "Warn about this domain again" : "Acknowledge: stop warning about it";
    row.menuTitle = isAcknowledged ? "Warn Again" : "Acknowledge";
    row.opacity = isAcknowledged ? 0.7 : 1.0;
    return row;
}

std::string DomainRowModel::daysTooltip(const DomainRecord& domain) {
    if (!domain.expiresAt) {
        return "No expiry date yet";
    }
    return "Expires " + Formatting::absolute(*domain.expiresAt);
}

} // namespace tw::detail
