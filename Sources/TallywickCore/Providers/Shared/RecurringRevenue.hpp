// Recurring revenue of a payment processor's subscriptions: the monthly value of one subscription,
// the sum over the active ones with their count, and the recurring revenue gained and lost per day.
// Processors bill by the day, week, month or year, every so many intervals; everything is brought to
// one month so that plans of different rhythms add up.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw::detail {

struct RecurringRevenue {
    // What one subscription is worth a month, in major units of `currency` (upper case).
    struct Monthly {
        double amount = 0;
        std::string currency;

        bool operator==(const Monthly&) const = default;
    };

    // Recurring revenue gained (`new_`) and lost (`churned`) on one day; both zero or more.
    struct Day {
        double new_ = 0;
        double churned = 0;

        bool operator==(const Day&) const = default;
    };
    // Keyed by day start; days without movement are absent.
    using Movement = std::map<Date, Day>;

    // The summed monthly value and how many subscriptions make it up.
    double mrr = 0;
    int64_t active = 0;

    bool operator==(const RecurringRevenue&) const = default;

    // Months per billing interval: "day" 365/12 per count, "week" 52/12 per count, "year" 1/12 per
    // count, anything else (a month, an unknown word, no word) 1 per count. The count is raised to at
    // least 1, and an absent count is 1.
    static double monthlyFactor(std::optional<std::string_view> interval, std::optional<double> count);

    // A monthly value that cannot be shown (the product of huge figures overflowed) counts as none, like
    // a subscription without a price.
    static std::optional<Monthly> finiteMonthly(double amount, std::string currency);

    // Adds a change of recurring revenue to its day: zero or more to `new_`, a loss's size to `churned`.
    static void add(Movement& movement, Date day, double delta);

    // The per-day metric ids, and window metrics, of the movement.
    static constexpr std::string_view newMetricID = "new_mrr";
    static constexpr std::string_view churnedMetricID = "churned_mrr";
    // Whether the movement figures of a summary (every day's and the two window metrics) are finite:
    // many huge but finite changes can add up to an overflow.
    static bool finiteMovement(const SpendSummary& summary);
};

} // namespace tw::detail
