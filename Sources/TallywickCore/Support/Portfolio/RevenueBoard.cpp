// Building the revenue board from account states.
#include "Support/Portfolio/RevenueBoard.hpp"

#include "Foundation/Numeric.hpp"

#include <algorithm>
#include <utility>

namespace tw {

namespace {

// Working data of the constructor. Both pointers borrow from the caller's states, so a row must
// not outlive them. The fetched summary serves figures about now, the narrowed copy serves figures
// about the window.
struct Row {
    const AccountState* state;
    const SpendSummary* fetched;
    SpendSummary window;
};

// The ids are equal alternatives: the first match in the order of the metrics wins, not the first
// id listed. The pointer leads into the given vector and is null when nothing matches.
const SpendMetric* firstMetric(const std::optional<std::vector<SpendMetric>>& metrics,
                               std::initializer_list<std::string_view> ids) {
    if (!metrics) {
        return nullptr;
    }
    for (const SpendMetric& metric : *metrics) {
        if (std::find(ids.begin(), ids.end(), metric.id) != ids.end()) {
            return &metric;
        }
    }
    return nullptr;
}

// The pulse takes precedence over the metrics list, so an account that reports both is counted
// once.
std::optional<double> mrrOf(const SpendSummary& summary) {
    if (summary.pulse && summary.pulse->mrr) {
        return summary.pulse->mrr;
    }
    if (const SpendMetric* metric = firstMetric(summary.metrics, {"mrr", "monthly_recurring_revenue"})) {
        return metric->value;
    }
    return std::nullopt;
}

std::optional<int64_t> subscriptionsOf(const SpendSummary& summary) {
    if (summary.pulse && summary.pulse->activeSubscriptions) {
        return summary.pulse->activeSubscriptions;
    }
    if (const SpendMetric* metric = firstMetric(summary.metrics, {"active_subscriptions"})) {
        // A count that is not finite or does not fit is no count at all.
        return exactInt64(metric->value);
    }
    return std::nullopt;
}

// The size test is also what makes indexing hours 0 to 23 valid in the constructor.
bool hasFullHourlySeries(const SpendSummary& summary) {
    // Only a complete day of hours can be drawn and added hour by hour.
    return summary.pulse && summary.pulse->hourlyToday && summary.pulse->hourlyToday->size() == 24;
}

} // namespace

std::string RevenueBoard::Entry::id() const {
    return providerID + ":" + activity.id;
}

// Works in stages that depend on each other: collect revenue rows, choose one currency, drop the
// rows in other currencies, then build the feed and the sums. Nothing may be summed before the
// drop, or currencies would mix.
RevenueBoard::RevenueBoard(std::span<const AccountState> states, const DateInterval& interval,
                           const Calendar& calendar) {
    std::vector<Row> rows;
    for (const AccountState& state : states) {
        if (state.descriptor.ledgerSide != LedgerSide::revenue || !state.snapshot || !state.snapshot->spendSummary) {
            continue;
        }
        const SpendSummary& fetched = *state.snapshot->spendSummary;
        // A series that cannot cover the window stands for the window as a whole.
        rows.push_back({&state, &fetched, fetched.narrowed(interval, calendar).value_or(fetched)});
    }

    // The board's currency is the one with the largest window total, codes compared as stored.
    // The table keeps the order codes were met in, so on equal totals the first one met stays.
    std::vector<std::pair<std::string, double>> totals;
    for (const Row& row : rows) {
        auto found = std::find_if(totals.begin(), totals.end(),
                                  [&](const auto& entry) { return entry.first == row.fetched->currencyCode; });
        if (found == totals.end()) {
            totals.emplace_back(row.fetched->currencyCode, row.window.windowValue);
        } else {
            found->second += row.window.windowValue;
        }
    }
    if (!totals.empty()) {
        // Totals of EUR 300, USD 300 and GBP 120 choose EUR if it was met first, because only a
        // strictly larger total replaces the choice.
        std::size_t chosen = 0;
        for (std::size_t i = 1; i < totals.size(); ++i) {
            if (totals[i].second > totals[chosen].second) {
                chosen = i;
            }
        }
        currency = totals[chosen].first;
    }
    // With no rows at all, the currency keeps its default and the loops below leave every figure
    // at its initial value.
    std::erase_if(rows, [&](const Row& row) { return row.fetched->currencyCode != currency; });

    for (const Row& row : rows) {
        // Activities come from the fetched summary, so the feed is not cut to the interval.
        if (!row.fetched->recent) {
            continue;
        }
        for (const RecentActivity& activity : *row.fetched->recent) {
            feed.push_back({activity, row.state->account.label, std::string(rawValue(row.state->account.providerID)),
                            row.state->descriptor.accentHex});
        }
    }
    std::stable_sort(feed.begin(), feed.end(),
                     [](const Entry& a, const Entry& b) { return a.activity.at > b.activity.at; });

    bool allHaveYesterday = true;
    double yesterday = 0;
    for (const Row& row : rows) {
        const SpendSummary& fetched = *row.fetched;
        // Every row that reports a figure for today counts here, with or without hours, so this
        // total can differ from comparableToday.
        if (const std::optional<double> day = fetched.reportedToday(Date::now(), calendar)) {
            today += *day;
        }
        if (!hasFullHourlySeries(fetched)) {
            continue;
        }
        const std::vector<double>& hours = *fetched.pulse->hourlyToday;
        // Created at the first full series, which keeps "no hourly data" distinct from a day of 24
        // zeros.
        if (!hourly) {
            hourly = std::vector<double>(24, 0.0);
        }
        for (std::size_t hour = 0; hour < 24; ++hour) {
            (*hourly)[hour] += hours[hour];
        }
        // Added only for rows whose hours were added too, so both describe the same accounts.
        comparableToday += fetched.todayValue;
        if (fetched.pulse->sameTimeYesterday) {
            yesterday += *fetched.pulse->sameTimeYesterday;
        } else {
            // One account without yesterday's figure rules out the comparison. If two accounts
            // took 80 and 50 today and only the first reports 60 for yesterday, setting 130
            // against 60 would show a false rise.
            allHaveYesterday = false;
        }
    }
    if (hourly && allHaveYesterday) {
        sameTimeYesterday = yesterday;
    }

    for (const Row& row : rows) {
        if (const auto value = mrrOf(*row.fetched)) {
            // The sum starts at the first reported value, so the field stays absent when no
            // account reports one, rather than reading 0.
            mrr = mrr.value_or(0) + *value;
        }
        if (const auto count = subscriptionsOf(*row.fetched)) {
            activeSubscriptions = saturatingAdd(activeSubscriptions.value_or(0), *count);
        }
        // New and churned recurring revenue cover the window, so they come from the narrowed summary.
        if (const SpendMetric* won = firstMetric(row.window.metrics, {"new_mrr"})) {
            newMRR = newMRR.value_or(0) + won->value;
            const SpendMetric* lost = firstMetric(row.window.metrics, {"churned_mrr"});
            churnedMRR = churnedMRR.value_or(0) + (lost ? lost->value : 0);
        }
    }
}

std::optional<double> RevenueBoard::netNewMRR() const {
    if (!newMRR || !churnedMRR) {
        return std::nullopt;
    }
    return *newMRR - *churnedMRR;
}

std::optional<double> RevenueBoard::change() const {
    if (!sameTimeYesterday || !(*sameTimeYesterday > 0)) {
        return std::nullopt;
    }
    // Taking 150 against 120 at the same time yesterday gives 0.25, a quarter more.
    return (comparableToday - *sameTimeYesterday) / *sameTimeYesterday;
}

} // namespace tw
