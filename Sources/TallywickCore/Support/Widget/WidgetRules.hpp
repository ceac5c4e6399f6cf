// The decisions the widget views draw by, free of any drawing: which account and figure a view
// shows, the accent colour of an account, the link a click follows, the texts of the money lines,
// balance rows and status line, and the geometry of day bars, meters and the trend chart.
#pragma once

#include "Support/Widget/SnapshotEntry.hpp"
#include "Support/Widget/WidgetKind.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct WidgetRules {
    struct Rgb {
        double red = 0;
        double green = 0;
        double blue = 0;
        bool operator==(const Rgb&) const = default;
    };
    struct Bar {
        double height = 0;
        double opacity = 0;
        bool operator==(const Bar&) const = default;
    };

    // The colour of money in.
    static constexpr Rgb moneyIn{0.13, 0.62, 0.40};
    // An account's accent; absent means the primary text colour, chosen for accents too dark to read.
    static std::optional<Rgb> accent(uint32_t hex);

    // "tallywick://account/" and the upper-case id, or "tallywick://open" without an account.
    static std::string deepLink(const std::optional<WidgetSnapshot::Account>& account);

    // The selected account when it is still in the snapshot, else the default account.
    static std::optional<WidgetSnapshot::Account> chosenAccount(const SnapshotEntry& entry);
    // The selected metric, only when the selection named the account that is shown.
    static std::optional<std::string> chosenMetric(const SnapshotEntry& entry, const WidgetSnapshot::Account& shown);

    // The two largest currencies of a side, worded and joined by " · "; "—" without any.
    static std::string ledgerLine(const std::map<std::string, double>& amounts);
    // The ledger's header: the chosen tag, else the window title.
    static std::string ledgerTitle(const SnapshotEntry& entry);
    // The chart needs more than one day on either side.
    static bool ledgerShowsChart(const WidgetSnapshot::Ledger& ledger);

    // The balance rows a family has room for, closest to running out first.
    static std::vector<WidgetSnapshot::Account> balanceRows(const WidgetSnapshot& snapshot, WidgetFamily family);
    // "$38.00 left", or the used share as "63% used".
    static std::string balanceAmount(const WidgetSnapshot::Account& account);

    // The orange line under an account that is not up to date; absent when it is. An account that was
    // never read says so rather than that it was not refreshed recently.
    static std::optional<std::string> statusLine(const WidgetSnapshot::Account& account);
    // "$960 today", shown beside the window's figure when the window reports today and spans two days
    // or more, and never in the small size.
    static std::optional<std::string> todayLine(const WidgetSnapshot::Account& account, int64_t windowDays,
                                                WidgetFamily family);

    // The values of the last `count` days of a series (all of a shorter one).
    static std::vector<double> lastDays(const std::vector<DailySpend>& series, std::size_t count);
    // One bar per value at most `height` high, scaled to the largest magnitude: at least 2 points, the
    // last one fully opaque and the others at 0.45.
    static std::vector<Bar> dayBars(const std::vector<double>& values, double height);
    // The meter's fill width in a track `width` wide: at least 3, the share clamped to 0...100.
    static double meterFill(double percent, double width);
    static bool meterIsRed(double percent);
    // The trend chart's value range: from min(0, lowest) to max(0.0001, highest).
    static std::pair<double, double> trendScale(const std::vector<double>& values);
    static double average(const std::vector<double>& values);
};

} // namespace tw
