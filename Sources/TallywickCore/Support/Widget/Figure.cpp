// The figure rules; the wording itself is the core's Formatting.
#include "Figure.hpp"

#include "Support/Model/Formatting.hpp"

#include <cmath>

namespace tw {
namespace {

// Turns one snapshot account and an optional metric id into a figure, its name and its daily
// series. Without an id, value defers to headline and daily returns the history unchanged; with
// one, value and title go through findMetric while daily looks in each day's own metrics. An
// unknown id yields a dash as value and the id itself as title.
const char* const dash = "\u2014";

bool isMoneySide(LedgerSide side) {
    return side == LedgerSide::revenue || side == LedgerSide::traffic;
}

// The pointer refers into the account and lives no longer than its metrics. A non-null result also
// proves the window exists, which value relies on when it dereferences it. With duplicate ids the
// first wins.
const SpendMetric* findMetric(const WidgetSnapshot::Account& account, const std::string& id) {
    if (!account.window || !account.window->metrics) {
        return nullptr;
    }
    for (const SpendMetric& metric : *account.window->metrics) {
        if (metric.id == id) {
            return &metric;
        }
    }
    return nullptr;
}

} // namespace

std::string Figure::headline(const WidgetSnapshot::Account& account) {
    if (!account.window) {
        return account.remaining ? Formatting::amount(*account.remaining, account.unit) : dash;
    }
    // Without a window the balance was used for any side; with one, revenue and traffic accounts
    // show the window's figure even if they hold a balance.
    if (!isMoneySide(account.ledgerSide) && account.remaining) {
        return Formatting::amount(*account.remaining, account.unit);
    }
    return Formatting::money(account.window->windowValue, *account.window);
}

std::string Figure::headlineCaption(const WidgetSnapshot::Account& account, const std::string& window) {
    switch (account.ledgerSide) {
    case LedgerSide::revenue:
        return "Revenue \u00B7 " + window;
    case LedgerSide::traffic:
        return "Visitors \u00B7 " + window;
    case LedgerSide::cost:
    case LedgerSide::domains:
        break;
    }
    // Follows the same rule as headline for these sides, so the two must change together.
    return account.remaining ? "Left" : "Spent \u00B7 " + window;
}

std::string Figure::value(const WidgetSnapshot::Account& account, const std::optional<std::string>& metricID) {
    if (!metricID) {
        return headline(account);
    }
    if (const SpendMetric* metric = findMetric(account, *metricID)) {
        return Formatting::metric(*metric, *account.window);
    }
    return dash;
}

std::string Figure::title(const WidgetSnapshot::Account& account, const std::optional<std::string>& metricID) {
    if (metricID) {
        const SpendMetric* metric = findMetric(account, *metricID);
        return metric ? metric->title : *metricID;
    }
    switch (account.ledgerSide) {
    case LedgerSide::revenue:
        return "Revenue";
    case LedgerSide::traffic:
        return "Visitors";
    case LedgerSide::cost:
    case LedgerSide::domains:
        break;
    }
    return "Spend";
}

std::vector<DailySpend> Figure::daily(const WidgetSnapshot::Account& account,
                                      const std::optional<std::string>& metricID) {
    if (!metricID) {
        return account.history;
    }
    std::vector<DailySpend> series;
    series.reserve(account.history.size());
    for (const DailySpend& day : account.history) {
        double value = 0;
        if (day.metrics) {
            if (const auto found = day.metrics->find(*metricID); found != day.metrics->end()) {
                // Amounts stored as negative, such as discounts, are charted by size: -620 becomes
                // 620. Days without the metric stay in the series as 0, keeping it aligned with
                // the history.
                value = std::fabs(found->second);
            }
        }
        series.push_back({day.day, value, 0, std::nullopt});
    }
    return series;
}

} // namespace tw
