// What a simple-balance parser reads from its provider's answer.
#pragma once

#include "Foundation/Date.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <optional>
#include <vector>

namespace tw {

struct BalanceReading {
    double remaining = 0;
    std::optional<double> limit;
    // When absent the strategy derives it from limit and remaining.
    std::optional<double> used;
    std::optional<Date> resetsAt;
    std::optional<AccountIdentity> identity;
    std::vector<NamedWindow> extraWindows;
    // When absent the unit its SimpleBalanceSpec names applies.
    std::optional<UsageUnit> unit;

    bool operator==(const BalanceReading&) const = default;
};

} // namespace tw
