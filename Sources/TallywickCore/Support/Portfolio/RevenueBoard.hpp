// What the revenue views show for revenue accounts: one merged activity feed, today's takings with
// an hourly series against the same time yesterday, and recurring revenue. A board speaks of
// exactly one currency; accounts in any other currency are left off it, never converted.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/RecentActivity.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tw {

struct RevenueBoard {
    struct Entry {
        RecentActivity activity;
        // The label of the account it came from.
        std::string account;
        // The provider identifier's raw text.
        std::string providerID;
        uint32_t accentHex = 0;

        // "<providerID>:<activity id>". Duplicates are kept, so two entries may share an id.
        std::string id() const;

        bool operator==(const Entry&) const = default;
    };

    // Every money figure of the board is in this currency; "USD" when no revenue account qualifies.
    std::string currency = "USD";
    // Every activity of the board's accounts, newest first; equal times keep account order.
    std::vector<Entry> feed;
    double today = 0;
    // Today's takings per hour, exactly 24 values, hour 0 first.
    std::optional<std::vector<double>> hourly;
    std::optional<double> sameTimeYesterday;
    std::optional<double> mrr;
    std::optional<int64_t> activeSubscriptions;
    // Recurring revenue won and lost within the spend window.
    std::optional<double> newMRR;
    std::optional<double> churnedMRR;
    // Today's takings of the accounts that also report an hourly series, the figure that is set
    // against `sameTimeYesterday`.
    double comparableToday = 0;

    RevenueBoard() = default;
    // `states` in display order, which decides the order of feed entries with equal times.
    RevenueBoard(std::span<const AccountState> states, const DateInterval& interval, const Calendar& calendar);

    std::optional<double> netNewMRR() const;
    // Against the same time yesterday, as a fraction; absent unless yesterday took more than 0.
    std::optional<double> change() const;
    bool hasFeed() const { return !feed.empty(); }
    bool hasMRR() const { return mrr.has_value(); }

    bool operator==(const RevenueBoard&) const = default;
};

} // namespace tw
