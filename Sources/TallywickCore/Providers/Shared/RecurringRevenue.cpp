// Monthly factors of billing intervals and per-day movement of recurring revenue.
#include "Providers/Shared/RecurringRevenue.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tw::detail {

// Brings billing intervals to a monthly factor and sorts signed changes into gains and losses per
// day. finiteMonthly tests an amount before it is wrapped, whereas add accepts its delta untested
// and finiteMovement inspects the figures of a finished summary.
double RecurringRevenue::monthlyFactor(std::optional<std::string_view> interval, std::optional<double> count) {
    // Raising the count to 1 keeps a count of 0 from dividing by zero.
    const double every = std::max(count.value_or(1.0), 1.0);
    if (interval == "day") {
        return 30.416666666666668 / every;
    }
    if (interval == "week") {
        return 4.333333333333333 / every;
    }
    if (interval == "year") {
        // Billing every 2 years gives 1/24, so a price of 240 counts as 10 a month.
        return 1.0 / (12.0 * every);
    }
    return 1.0 / every;
}

std::optional<RecurringRevenue::Monthly> RecurringRevenue::finiteMonthly(double amount, std::string currency) {
    if (!std::isfinite(amount)) {
        return std::nullopt;
    }
    return Monthly{amount, std::move(currency)};
}

void RecurringRevenue::add(Movement& movement, Date day, double delta) {
    Day& entry = movement[day];
    if (delta >= 0) {
        entry.new_ += delta;
    } else {
        // The sign is flipped, so a delta of -5 adds 5 here. Gains and losses of one day stay side
        // by side and are not netted.
        entry.churned += -delta;
    }
}

bool RecurringRevenue::finiteMovement(const SpendSummary& summary) {
    // Metrics under other ids are passed over, so a non-finite value there does not make the
    // result false.
    const auto isMovement = [](std::string_view id) { return id == newMetricID || id == churnedMetricID; };
    for (const DailySpend& day : summary.daily) {
        for (const auto& [id, value] : day.metrics.value_or(std::map<std::string, double>{})) {
            if (isMovement(id) && !std::isfinite(value)) {
                return false;
            }
        }
    }
    for (const SpendMetric& metric : summary.metrics.value_or(std::vector<SpendMetric>{})) {
        if (isMovement(metric.id) && !std::isfinite(metric.value)) {
            return false;
        }
    }
    return true;
}

} // namespace tw::detail
