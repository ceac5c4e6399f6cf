// What one domain row shows, without Qt: the name, the registrar when the board names registrars,
// the days left in words and colour, the renewal mark, the acknowledge control's symbol, tooltip and
// menu title, and the row's opacity.
#pragma once

#include "Features/DomainsView/DomainDays.hpp"
#include "Support/Model/DomainBoard.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tw::detail {

struct DomainRowModel {
    std::string name;
    std::optional<std::string> registrar;
    std::string daysText;
    DomainColor daysColor = DomainColor::tertiaryText;
    bool showsAutoRenew = false;
    std::string toggleSymbol;
    std::string toggleTooltip;
    std::string menuTitle;
    double opacity = 1;

    // `daysLeft` is the entry's days left today (absent without an expiry date).
    static DomainRowModel make(const DomainBoard::Entry& entry, std::optional<int64_t> daysLeft, bool showsRegistrar,
                               bool isAcknowledged);

    // "Expires " and the expiry in the user's locale, or "No expiry date yet". Kept out of make():
    // only a row that is asked for its tooltip formats a date.
    static std::string daysTooltip(const DomainRecord& domain);

    static constexpr const char* autoRenewTooltip = "Auto-renew is on";

    bool operator==(const DomainRowModel&) const = default;
};

} // namespace tw::detail
