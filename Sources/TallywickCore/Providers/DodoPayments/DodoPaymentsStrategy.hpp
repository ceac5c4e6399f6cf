// Reads a Dodo Payments account's succeeded payments of the 30 days ending today: takings per day,
// payment counts split into subscription and one-time payments and the average payment, then the
// five extra lists for the feed, recurring revenue and the live pulse.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/JSONValue.hpp"
#include "Providers/DodoPayments/DodoRevenue.hpp"
#include "Providers/Shared/CurrencyBuckets.hpp"
#include "Providers/Shared/RecurringRevenue.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class DodoPaymentsStrategy final : public UsageFetchStrategy {
public:
    using DayBuckets = std::map<Date, CurrencyBuckets>;
    using DayMetrics = std::map<Date, std::map<std::string, double>>;

    static constexpr std::size_t pageLimit = 10;
    static constexpr std::size_t pageSize = 100;

    std::string id() const override { return "dodo-payments.payments"; }
    std::string displayName() const override { return "Payments"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The metric map of a day without payments: "payments", "subscription_payments",
    // "one_time_payments", "usd_payments" (counts) and "usd_amount" (dollars), all 0.
    static const std::map<std::string, double>& emptyDay();

    // The summary of the payment rows (in page order) and of the extra lists, when they were read.
    static SpendSummary summarize(const std::vector<JSONValue>& rows, Date now, const Calendar& calendar, bool isTest,
                                  bool truncated, const std::optional<DodoRevenue::Lists>& lists);

    // The 30 days ending `today`, oldest first: each day's US-dollar total and metric map (`emptyDay`
    // for a day without one) and, when the active subscriptions were read, its recurring-revenue
    // movement.
    static std::vector<DailySpend> days(const DayBuckets& daily, const DayMetrics& metrics,
                                        const std::optional<detail::RecurringRevenue::Movement>& movement, Date today,
                                        const Calendar& calendar);
};

} // namespace tw
