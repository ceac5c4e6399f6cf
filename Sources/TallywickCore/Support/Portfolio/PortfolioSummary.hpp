// The overview's totals line: money out and money in per currency over the spend window, how many
// accounts report spend out of those that count, how many need the user, how many run low, the
// most urgent account and whether any figure is an estimate. Computed afresh whenever the overview
// draws; amounts in different currencies are never added together.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/CurrencyTotals.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct PortfolioSummary {
    // Cost accounts that count in totals.
    CurrencyTotals spend;
    // Revenue accounts, whether or not they count in totals.
    CurrencyTotals revenue;
    // Cost accounts that count in totals, with or without money figures.
    int64_t totalAccounts = 0;
    int64_t windowDays = 0;
    // Accounts waiting for a key or an approval.
    int64_t needsAttention = 0;
    // Cost accounts with a limit at 75 % used or more.
    int64_t running = 0;
    // The cost account with the highest used percentage; the first one listed wins a tie.
    std::optional<UUID> mostUrgent;
    bool includesEstimates = false;

    PortfolioSummary() = default;
    // Each account's summary is narrowed to `windowInterval` on `Calendar::tallywick()` when given
    // and coverable, else to its last `windowDays` days.
    PortfolioSummary(std::span<const AccountState> states, int64_t windowDays,
                     std::optional<DateInterval> windowInterval);

    bool hasSpend() const { return spend.accounts != 0; }
    bool hasRevenue() const { return revenue.accounts != 0; }
    // Every code of either side, largest combined magnitude first, equal magnitudes by code.
    std::vector<std::string> currencies() const;
    // "USD" when present or when there is no currency at all, else the largest.
    std::string primaryCurrency() const;
    // Revenue minus spend in one currency; absent unless both sides hold it.
    std::optional<double> margin(std::string_view currencyCode) const;
    // The margin as a percentage of revenue; absent without a margin or without positive revenue.
    std::optional<double> marginPercent(std::string_view currencyCode) const;
    // "3 of 5 accounts report spend" when only some of the counted cost accounts have money figures.
    std::optional<std::string> coverageNote() const;

    bool operator==(const PortfolioSummary&) const = default;
};

} // namespace tw
