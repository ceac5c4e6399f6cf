// The widget views' decisions.
#include "WidgetRules.hpp"

#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tw {

// Computes what a widget view shows from an entry or plain numbers, keeping no state between
// calls. The account comes first: chosenAccount settles which one is shown, and chosenMetric needs
// that result to decide whether the selected metric still applies. The text functions word one
// account or one side of the ledger, while the geometry functions take bare values. Bars, meter
// and trend range each have a lower bound, so an empty or all-zero series still gives usable
// numbers.
std::optional<WidgetRules::Rgb> WidgetRules::accent(uint32_t hex) {
    const Rgb colour{((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
    // Green weighs most and blue least. Pure blue 0x0000FF reaches only 0.0722 and is refused,
    // while the dark grey 0x333333 comes to 0.2 and is kept.
    const double luminance = 0.2126 * colour.red + 0.7152 * colour.green + 0.0722 * colour.blue;
    if (luminance < 0.18) {
        return std::nullopt;
    }
    return colour;
}

std::string WidgetRules::deepLink(const std::optional<WidgetSnapshot::Account>& account) {
    if (!account) {
        return "tallywick://open";
    }
    return "tallywick://account/" + account->id.uuidString();
}

// The lookup is empty both when nothing was selected and when the selected account has gone, so
// both cases reach the default. Only a snapshot without accounts gives nothing.
std::optional<WidgetSnapshot::Account> WidgetRules::chosenAccount(const SnapshotEntry& entry) {
    if (std::optional<WidgetSnapshot::Account> selected = entry.snapshot.account(entry.selection.accountID)) {
        return selected;
    }
    return entry.snapshot.defaultAccount();
}

// When another account stands in for the selected one, the metric id belongs to an account that is
// not shown and is dropped.
std::optional<std::string> WidgetRules::chosenMetric(const SnapshotEntry& entry, const WidgetSnapshot::Account& shown) {
    if (entry.selection.accountID && *entry.selection.accountID == shown.id) {
        return entry.selection.metricID;
    }
    return std::nullopt;
}

std::string WidgetRules::ledgerLine(const std::map<std::string, double>& amounts) {
    // Ranked by magnitude, so EUR 10, GBP 5 and USD -50 show USD and then EUR, and GBP is left
    // out. Amounts of different currencies are not added up.
    const std::vector<std::string> codes = WidgetSnapshot::Ledger::ordered(amounts);
    std::string line;
    for (std::size_t i = 0; i < codes.size() && i < 2; ++i) {
        const auto found = amounts.find(codes[i]);
        if (!line.empty()) {
            line += " \u00B7 ";
        }
        line += Formatting::amount(found == amounts.end() ? 0 : found->second, codes[i]);
    }
    return line.empty() ? "\u2014" : line;
}

std::string WidgetRules::ledgerTitle(const SnapshotEntry& entry) {
    return entry.selection.tag ? *entry.selection.tag : entry.snapshot.windowTitle;
}

bool WidgetRules::ledgerShowsChart(const WidgetSnapshot::Ledger& ledger) {
    return ledger.dailyIn.size() > 1 || ledger.dailyOut.size() > 1;
}

std::vector<WidgetSnapshot::Account> WidgetRules::balanceRows(const WidgetSnapshot& snapshot, WidgetFamily family) {
    std::vector<WidgetSnapshot::Account> rows = snapshot.balances();
    // The rows are already sorted when they are cut, so the ones dropped are those with the lowest
    // used share.
    const std::size_t room = family == WidgetFamily::large ? 7 : 3;
    if (rows.size() > room) {
        rows.resize(room);
    }
    return rows;
}

// A remaining amount wins over the used share when both are present. With neither, the share
// counts as zero and reads "0% used".
std::string WidgetRules::balanceAmount(const WidgetSnapshot::Account& account) {
    if (account.remaining) {
        return Formatting::amount(*account.remaining, account.unit) + " left";
    }
    // The share comes from the file: printed, never converted to an integer, so a huge or
    // non-finite value cannot overflow.
    const double rounded = std::round(account.usedPercent.value_or(0));
    if (!std::isfinite(rounded)) {
        return "\u2014 used";
    }
    // A share beyond any real account is shown at the bound rather than as hundreds of digits.
    const double shown = std::clamp(rounded == 0 ? 0.0 : rounded, -1e9, 1e9);
    // The bound keeps the text far below 64 characters. The test for zero above turns a negative
    // zero, such as -0.3 rounded, into plain zero, so no "-0%" is printed.
    char text[64];
    std::snprintf(text, sizeof text, "%.0f%% used", shown);
    return text;
}

std::optional<std::string> WidgetRules::statusLine(const WidgetSnapshot::Account& account) {
    switch (account.status) {
    case WidgetSnapshot::Account::Status::ok:
        return std::nullopt;
    case WidgetSnapshot::Account::Status::needsAction:
        return "Needs attention in Tallywick";
    case WidgetSnapshot::Account::Status::error:
        // An error with an earlier fetch time leaves the switch and shares the wording of a stale
        // account.
        if (!account.fetchedAt) {
            return "Not refreshed yet";
        }
        break;
    case WidgetSnapshot::Account::Status::stale:
        break;
    }
    return "Not refreshed recently";
}

std::optional<std::string> WidgetRules::todayLine(const WidgetSnapshot::Account& account, int64_t windowDays,
                                                  WidgetFamily family) {
    // A window of one day is left out because its own figure already covers a single day. The
    // window test must also come before the window is used below.
    if (family == WidgetFamily::small || !account.window || windowDays < 2) {
        return std::nullopt;
    }
    // Only a today the service reported, for days that still hold today.
    const std::optional<double> today = account.window->reportedToday();
    if (!today) {
        return std::nullopt;
    }
    return Formatting::money(*today, *account.window) + " today";
}

std::vector<double> WidgetRules::lastDays(const std::vector<DailySpend>& series, std::size_t count) {
    // The sizes are compared before subtracting because they are unsigned and would wrap. With 30
    // values and a count of 7, the copy starts at index 23.
    const std::size_t from = series.size() > count ? series.size() - count : 0;
    std::vector<double> values;
    for (std::size_t i = from; i < series.size(); ++i) {
        values.push_back(series[i].value);
    }
    return values;
}

std::vector<WidgetRules::Bar> WidgetRules::dayBars(const std::vector<double>& values, double height) {
    // The small starting peak keeps the division below defined when every value is zero. For 50,
    // -100 and 0 at height 40 the bars are 20, 40 and 2 high, so a negative value is drawn by its
    // size.
    double peak = 0.0001;
    for (const double value : values) {
        if (std::isfinite(value)) {
            peak = std::max(peak, std::fabs(value));
        }
    }
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double magnitude = std::isfinite(values[i]) ? std::fabs(values[i]) : 0;
        bars.push_back({std::max(2.0, magnitude * height / peak), i + 1 == values.size() ? 1.0 : 0.45});
    }
    return bars;
}

double WidgetRules::meterFill(double percent, double width) {
    // NaN is tested first because clamp does not replace it. In a track 200 wide, 50 percent fills
    // 100, and 0.5 percent would fill 1 but is raised to 3.
    const double share = std::isnan(percent) ? 0 : std::clamp(percent, 0.0, 100.0);
    return std::max(3.0, width * share / 100);
}

bool WidgetRules::meterIsRed(double percent) {
    return percent >= 90;
}

// Zero is part of the range in every case: 5 and 20 give 0 to 20, and -5 and -2 give -5 to 0.0001.
// The two ends therefore never coincide.
std::pair<double, double> WidgetRules::trendScale(const std::vector<double>& values) {
    double low = 0;
    double high = 0.0001;
    for (const double value : values) {
        if (std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    return {low, high};
}

double WidgetRules::average(const std::vector<double>& values) {
    // Returns before the division, which for no values would be zero by zero.
    if (values.empty()) {
        return 0;
    }
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

} // namespace tw
