// What the revenue activity tab shows, without Qt: today's takings, the comparison with the same
// time yesterday (arrow, colour and rounded percent), whether the hourly chart is drawn, and the
// feed's empty note.
#pragma once

#include "Features/RevenueViews/RevenueTint.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct RevenueActivityModel {
    static constexpr std::string_view todayTitle = "Today so far";
    static constexpr std::string_view comparisonNote = "vs same time yesterday";
    static constexpr std::string_view emptyNote =
        "Payments, renewals, refunds and failed charges show here as they happen. Give your Stripe key read "
        "access to Events, or connect Dodo Payments.";

    struct Change {
        // "arrow.up.right" for a change of 0 or more, "arrow.down.right" below 0.
        std::string symbol;
        // The rounded magnitude in percent: "12%".
        std::string text;
        RevenueTint tint = RevenueTint::success;
        bool operator==(const Change&) const = default;
    };

    // The amount of today's takings in the board's currency.
    static std::string todayAmount(const RevenueBoard& board);
    // Absent unless yesterday took more than 0 by this time (and the change is a number). Arrow and
    // colour follow the unrounded change, so -0.004 reads 0% with the down arrow.
    static std::optional<Change> change(const RevenueBoard& board);
    // The chart is drawn only for a board that holds exactly one value per hour of the day.
    static bool showsChart(const RevenueBoard& board);
};

} // namespace tw
