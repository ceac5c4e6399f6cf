// The overview's day-by-day series of money earned and spent over the spend window, in one
// currency, and up to three short findings: how revenue moved against the period before, what
// comes back per unit spent, which cost account takes the largest share, which runs out first.
// Computed afresh whenever the overview draws; it never converts between currencies.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tw {

struct PortfolioInsights {
    struct Day {
        // The start of the day on the calendar.
        Date day;
        double earned = 0;
        double spent = 0;

        bool operator==(const Day&) const = default;
    };

    struct Insight {
        enum class Kind : uint8_t { revenueChange, payback, biggestCost, runningOut };

        // Revenue against the equally long period just before the window, as a fraction
        // (0.12 for 12 % up); `days` is the window's length.
        struct RevenueChange {
            double value = 0;
            int64_t days = 0;
            bool operator==(const RevenueChange&) const = default;
        };
        // Money earned per unit of money spent over the window.
        struct Payback {
            double value = 0;
            std::string currency;
            bool operator==(const Payback&) const = default;
        };
        // The cost account with the largest window spend and its share of all such spend.
        struct BiggestCost {
            std::string account;
            double share = 0;
            bool operator==(const BiggestCost&) const = default;
        };
        // The cost account projected to run out first, and when.
        struct RunningOut {
            std::string account;
            Date at;
            bool operator==(const RunningOut&) const = default;
        };

        std::variant<RevenueChange, Payback, BiggestCost, RunningOut> value;

        Kind kind() const { return static_cast<Kind>(value.index()); }

        bool operator==(const Insight&) const = default;
    };

    // The currency of the series and of the money findings; "USD" when no revenue account qualifies.
    std::string currency = "USD";
    // One entry per calendar day of the window, earliest first.
    std::vector<Day> days;
    // At most three, in the order revenue change, payback, biggest cost, running out.
    std::vector<Insight> insights;

    PortfolioInsights() = default;
    // `now` only decides which projected run-outs still lie ahead.
    PortfolioInsights(std::span<const AccountState> states, const DateInterval& interval, Date now,
                      const Calendar& calendar);

    // At least two days and some money on one of them.
    bool hasChart() const;

    bool operator==(const PortfolioInsights&) const = default;
};

} // namespace tw
