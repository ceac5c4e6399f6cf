// Small account states for the overview's totals, insights and revenue board: a side, a label, a
// snapshot with a money summary, and daily series laid on a pinned calendar.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Support/Model/AccountState.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::test {

inline AccountState accountState(LedgerSide side, std::string label, std::optional<SpendSummary> summary,
                                 bool countsInTotals = true, ProviderID provider = ProviderID::stripe) {
    AccountState state;
    state.account.providerID = provider;
    state.account.label = std::move(label);
    state.account.countsInTotals = countsInTotals;
    state.descriptor.id = provider;
    state.descriptor.ledgerSide = side;
    if (summary) {
        UsageSnapshot snapshot;
        snapshot.accountID = state.account.id;
        snapshot.providerID = provider;
        snapshot.unit = summary->unit;
        snapshot.spendSummary = std::move(summary);
        state.snapshot = std::move(snapshot);
    }
    return state;
}

// A money summary of `windowDays` days without a daily series, so that only a narrowing to at
// least its own length keeps it. The code is stored exactly as given.
inline SpendSummary moneySummary(double windowValue, std::string_view currency, int64_t windowDays = 30,
                                 UsageUnit unit = UsageUnit::usd) {
    SpendSummary summary(unit, 0, 0, windowValue, 0, windowDays, std::nullopt, "", {}, "api", false, false, false,
                         false, currency);
    summary.currencyCode = std::string(currency);
    return summary;
}

// `summary` as a fetch for the one day `daysAgo` days before today answers it, on the shared calendar.
inline SpendSummary fetchedForDay(const SpendSummary& summary, int daysAgo, Date now = Date::now()) {
    const Calendar calendar = Calendar::tallywick();
    const Date today = calendar.startOfDay(now).value_or(now);
    const Date day = calendar.dateByAdding(Calendar::Component::day, -daysAgo, today).value_or(today);
    const Date next = calendar.dateByAdding(Calendar::Component::day, 1, day).value_or(day);
    return summary.forWindow(DateInterval(day, next.addingTimeInterval(-1)), now, calendar);
}

// One entry per value, the first at noon on `firstDay`, one calendar day apart; the window total is
// their sum and `windowDays` their count.
inline SpendSummary dailySummary(const Calendar& calendar, Date firstDay, const std::vector<double>& values,
                                 std::string_view currency = "USD") {
    std::vector<DailySpend> daily;
    double total = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Date start = dayStart(calendar, firstDay, static_cast<int>(i));
        daily.push_back(
            DailySpend{*calendar.dateByAdding(Calendar::Component::hour, 12, start), values[i], 0, std::nullopt});
        total += values[i];
    }
    SpendSummary summary(UsageUnit::usd, 0, 0, total, 0, static_cast<int64_t>(values.size()), std::nullopt, "",
                         std::move(daily), "api", false, false, false, false, currency);
    summary.currencyCode = std::string(currency);
    return summary;
}

} // namespace tw::test
