// Reads a Stripe account's balance ledger for the 30 days ending today: money in per day net of
// fees, refunds and disputes, seven ledger metrics and the largest reporting category, then the
// events and subscriptions for the feed, recurring revenue and the live pulse.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/URL.hpp"
#include "Providers/Shared/CurrencyBuckets.hpp"
#include "Providers/Shared/RecurringRevenue.hpp"
#include "Providers/Stripe/StripeRevenue.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw {

class StripeStrategy final : public UsageFetchStrategy {
public:
    using DayBuckets = std::map<Date, CurrencyBuckets>;
    using DayMetrics = std::map<Date, std::map<std::string, double>>;

    static constexpr std::size_t pageLimit = 10;
    static constexpr std::size_t pageSize = 100;

    std::string id() const override { return "stripe.balance-transactions"; }
    std::string displayName() const override { return "Balance ledger"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Transaction types that move money without being revenue (payouts, transfers, top-ups,
    // reserves); rows of these types count nowhere.
    static const std::set<std::string>& movementTypes();
    // The seven ledger metrics, values 0.
    static const std::vector<SpendMetric>& metrics();
    // "new_mrr" and "churned_mrr", added when the events were read.
    static const std::vector<SpendMetric>& mrrMetrics();
    // The metric ids every day of the series carries.
    static const std::vector<std::string>& dayMetricIDs();

    // The ledger page for the window starting at `since`, continued after `after`. Throws parseFailed
    // when the address cannot be formed.
    static URL pageURL(Date since, const std::optional<std::string>& after);

    // The summary of the ledger rows (in page order) and of the extra lists that could be read.
    static SpendSummary summarize(const std::vector<JSONValue>& rows, Date now, const Calendar& calendar,
                                  bool truncated, const std::optional<StripeRevenue::Events>& events,
                                  const std::optional<std::vector<JSONValue>>& subscriptions);

    // The 30 days ending `today`, oldest first: each day's US-dollar total and metric map (the zero seed
    // for a day without one) and, when the events were read, its recurring-revenue movement.
    static std::vector<DailySpend> days(const DayBuckets& daily, const DayMetrics& metrics,
                                        const std::optional<detail::RecurringRevenue::Movement>& movement, Date today,
                                        const Calendar& calendar);
};

} // namespace tw
