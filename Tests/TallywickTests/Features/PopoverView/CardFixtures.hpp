// Small account states and summaries for the account card's tests: a cost account with one reading
// that each case bends to the shape it needs, and a daily series around a fixed noon in UTC.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/SpendSummary.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw::test {

inline Date cardNow() {
    return dateAt("2025-03-12T12:00:00Z");
}

inline Calendar utcCalendar() {
    return Calendar(TimeZone::utc());
}

inline Date daysBefore(int64_t days) {
    return utcCalendar().dateByAdding(Calendar::Component::day, -days, cardNow()).value_or(cardNow());
}

// `values` oldest first, the last one on the day of cardNow().
inline std::vector<DailySpend> dailySeries(const std::vector<double>& values) {
    std::vector<DailySpend> daily;
    for (size_t i = 0; i < values.size(); ++i) {
        daily.push_back(
            DailySpend{daysBefore(static_cast<int64_t>(values.size() - 1 - i)), values[i], 0, std::nullopt});
    }
    return daily;
}

inline SpendSummary summaryOver(const std::vector<double>& values, bool reportsToday = true,
                                std::string_view currency = "USD") {
    double total = 0;
    for (double v : values) {
        total += v;
    }
    return SpendSummary(UsageUnit::usd, reportsToday && !values.empty() ? values.back() : 0, 0, total, 0,
                        static_cast<int64_t>(values.size()), std::nullopt, "Top model", dailySeries(values),
                        "the billing API", false, false, false, reportsToday, currency);
}

inline AccountState costAccount() {
    AccountState state;
    state.account.label = "Work";
    state.account.providerID = ProviderID::openaiPlatform;
    state.descriptor = ProviderDescriptorSummary(ProviderID::openaiPlatform, "OpenAI", UsageUnit::usd, LedgerSide::cost,
                                                 0x10A37F, "sparkles", std::string("https://platform.openai.com"),
                                                 SourceKind::api, std::nullopt);
    UsageSnapshot snapshot;
    snapshot.providerID = ProviderID::openaiPlatform;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = cardNow();
    state.snapshot = snapshot;
    return state;
}

} // namespace tw::test
