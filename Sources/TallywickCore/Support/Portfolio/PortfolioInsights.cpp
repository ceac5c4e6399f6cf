// Building the overview's series and findings from account states.
#include "Support/Portfolio/PortfolioInsights.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace tw {

namespace {

struct MoneyRow {
    const AccountState* state;
    const SpendSummary* summary; // as fetched
};

// The start of the date's day, or the date itself when the calendar cannot place it.
Date dayOf(const Calendar& calendar, Date date) {
    return calendar.startOfDay(date).value_or(date);
}

// `offset` days from `day`, as the start of that day. Taking the start again matters where a day
// began after a skipped midnight: stepping from its 01:00 would land at 01:00 on later days too.
std::optional<Date> daysFrom(const Calendar& calendar, Date day, int64_t offset) {
    const auto moved = calendar.dateByAdding(Calendar::Component::day, offset, day);
    if (!moved) {
        return std::nullopt;
    }
    return dayOf(calendar, *moved);
}

// The window's days as consecutive day starts. An entry is placed on its day by comparing its date
// with the starts, found once per window, instead of asking the calendar for each entry's day.
class DayGrid {
public:
    DayGrid(const Calendar& calendar, Date firstDay, int64_t dayCount)
        : calendar_(calendar) {
        for (int64_t offset = 0; offset < dayCount; ++offset) {
            if (const std::optional<Date> day = daysFrom(calendar, firstDay, offset)) {
                starts_.push_back(*day);
            }
        }
        // Without every start or the end the comparison could misplace an entry: place each one
        // by its own day instead.
        if (static_cast<int64_t>(starts_.size()) == dayCount) {
            end_ = daysFrom(calendar, firstDay, dayCount);
        }
    }

    const std::vector<Date>& starts() const { return starts_; }

    // The index of the day `date` falls on, or absent outside the window.
    std::optional<std::size_t> slot(Date date) const {
        if (starts_.empty()) {
            return std::nullopt;
        }
        if (!end_) {
            const Date day = dayOf(calendar_, date);
            const auto found = std::lower_bound(starts_.begin(), starts_.end(), day);
            if (found == starts_.end() || !(*found == day)) {
                return std::nullopt;
            }
            return static_cast<std::size_t>(found - starts_.begin());
        }
        if (!(starts_.front() <= date) || !(date < *end_)) {
            return std::nullopt;
        }
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), date);
        return static_cast<std::size_t>(after - starts_.begin()) - 1;
    }

private:
    const Calendar& calendar_;
    std::vector<Date> starts_;
    std::optional<Date> end_;
};

void addSeries(std::vector<double>& perDay, const SpendSummary& summary, const DayGrid& grid) {
    for (const DailySpend& entry : summary.daily) {
        if (const std::optional<std::size_t> slot = grid.slot(entry.day)) {
            perDay[*slot] += entry.value;
        }
    }
}

std::optional<PortfolioInsights::Insight> revenueChange(const std::vector<MoneyRow>& rows, Date firstDay,
                                                        int64_t dayCount, const Calendar& calendar) {
    const std::optional<Date> previousStart = daysFrom(calendar, firstDay, -dayCount);
    if (!previousStart || rows.empty()) {
        return std::nullopt;
    }
    double current = 0;
    double previous = 0;
    for (const MoneyRow& row : rows) {
        const std::vector<DailySpend>& daily = row.summary->daily;
        if (daily.empty()) {
            return std::nullopt;
        }
        // The start of a day is never later than the day's instants, so the earliest entry gives the
        // earliest day, and an entry is on or after a day start exactly when its own day is.
        Date earliest = daily.front().day;
        for (const DailySpend& entry : daily) {
            earliest = std::min(earliest, entry.day);
        }
        // A series that does not reach back over the whole previous period cannot be compared.
        if (dayOf(calendar, earliest) > *previousStart) {
            return std::nullopt;
        }
        for (const DailySpend& entry : daily) {
            if (entry.day >= firstDay) {
                current += entry.value;
            } else if (entry.day >= *previousStart) {
                previous += entry.value;
            }
        }
    }
    if (!(previous > 0)) {
        return std::nullopt;
    }
    return PortfolioInsights::Insight{
        PortfolioInsights::Insight::RevenueChange{(current - previous) / previous, dayCount}};
}

std::optional<PortfolioInsights::Insight> biggestCost(const std::vector<MoneyRow>& rows, const DateInterval& interval,
                                                      const Calendar& calendar) {
    std::vector<std::pair<const std::string*, double>> candidates;
    for (const MoneyRow& row : rows) {
        const auto narrowed = row.summary->narrowed(interval, calendar);
        if (narrowed && narrowed->windowValue > 0) {
            candidates.emplace_back(&row.state->account.label, narrowed->windowValue);
        }
    }
    if (candidates.size() < 2) {
        return std::nullopt;
    }
    double total = 0;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        total += candidates[i].second;
        if (candidates[i].second > candidates[largest].second) {
            largest = i;
        }
    }
    if (!(total > 0)) {
        return std::nullopt;
    }
    return PortfolioInsights::Insight{
        PortfolioInsights::Insight::BiggestCost{*candidates[largest].first, candidates[largest].second / total}};
}

std::optional<PortfolioInsights::Insight> runningOut(std::span<const AccountState> states, Date now) {
    std::optional<PortfolioInsights::Insight::RunningOut> first;
    for (const AccountState& state : states) {
        if (state.descriptor.ledgerSide != LedgerSide::cost) {
            continue;
        }
        if (!state.projection.isEmptyAt() && !state.projection.isExhaustsBeforeReset()) {
            continue;
        }
        const std::optional<Date> at = state.projection.date();
        if (!at || !(*at > now)) {
            continue;
        }
        if (!first || *at < first->at) {
            first = PortfolioInsights::Insight::RunningOut{state.account.label, *at};
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return PortfolioInsights::Insight{std::move(*first)};
}

} // namespace

PortfolioInsights::PortfolioInsights(std::span<const AccountState> states, const DateInterval& interval, Date now,
                                     const Calendar& calendar) {
    const Date firstDay = dayOf(calendar, interval.start);
    const Date lastDay = dayOf(calendar, interval.end());
    const int64_t dayCount = calendar.days(firstDay, lastDay).value_or(0) + 1;

    std::vector<MoneyRow> revenueRows;
    std::vector<MoneyRow> costRows;
    for (const AccountState& state : states) {
        if (!state.snapshot || !state.snapshot->spendSummary || state.snapshot->spendSummary->unit != UsageUnit::usd) {
            continue;
        }
        const SpendSummary* summary = &*state.snapshot->spendSummary;
        if (state.descriptor.ledgerSide == LedgerSide::revenue) {
            revenueRows.push_back({&state, summary});
        } else if (state.descriptor.ledgerSide == LedgerSide::cost && state.account.countsInTotals) {
            costRows.push_back({&state, summary});
        }
    }

    // The currency earning most over the window, codes compared as stored. The table keeps the
    // order codes were met in, so on equal amounts the first one met stays.
    std::vector<std::pair<std::string, double>> earnedByCode;
    for (const MoneyRow& row : revenueRows) {
        const auto narrowed = row.summary->narrowed(interval, calendar);
        const double amount = narrowed ? narrowed->windowValue : 0;
        auto found = std::find_if(earnedByCode.begin(), earnedByCode.end(),
                                  [&](const auto& entry) { return entry.first == row.summary->currencyCode; });
        if (found == earnedByCode.end()) {
            earnedByCode.emplace_back(row.summary->currencyCode, amount);
        } else {
            found->second += amount;
        }
    }
    if (!earnedByCode.empty()) {
        std::size_t chosen = 0;
        for (std::size_t i = 1; i < earnedByCode.size(); ++i) {
            if (earnedByCode[i].second > earnedByCode[chosen].second) {
                chosen = i;
            }
        }
        currency = earnedByCode[chosen].first;
    }

    const auto inCurrency = [&](const std::vector<MoneyRow>& rows) {
        std::vector<MoneyRow> kept;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept),
                     [&](const MoneyRow& row) { return row.summary->currencyCode == currency; });
        return kept;
    };
    const std::vector<MoneyRow> earningRows = inCurrency(revenueRows);
    const std::vector<MoneyRow> spendingRows = inCurrency(costRows);

    const DayGrid grid(calendar, firstDay, std::max<int64_t>(dayCount, 1));
    std::vector<double> earnedPerDay(grid.starts().size(), 0.0);
    std::vector<double> spentPerDay(grid.starts().size(), 0.0);
    for (const MoneyRow& row : earningRows) {
        addSeries(earnedPerDay, *row.summary, grid);
    }
    for (const MoneyRow& row : spendingRows) {
        addSeries(spentPerDay, *row.summary, grid);
    }
    days.reserve(grid.starts().size());
    for (std::size_t i = 0; i < grid.starts().size(); ++i) {
        days.push_back({grid.starts()[i], earnedPerDay[i], spentPerDay[i]});
    }

    std::vector<Insight> found;
    if (auto change = revenueChange(earningRows, firstDay, dayCount, calendar)) {
        found.push_back(std::move(*change));
    }
    double earned = 0;
    double spent = 0;
    for (const Day& day : days) {
        earned += day.earned;
        spent += day.spent;
    }
    if (spent > 0 && earned > spent) {
        found.push_back(Insight{Insight::Payback{earned / spent, currency}});
    }
    if (auto biggest = biggestCost(spendingRows, interval, calendar)) {
        found.push_back(std::move(*biggest));
    }
    if (auto first = runningOut(states, now)) {
        found.push_back(std::move(*first));
    }
    if (found.size() > 3) {
        found.erase(found.begin() + 3, found.end());
    }
    insights = std::move(found);
}

bool PortfolioInsights::hasChart() const {
    return days.size() >= 2 &&
           std::any_of(days.begin(), days.end(), [](const Day& day) { return day.earned > 0 || day.spent > 0; });
}

} // namespace tw
