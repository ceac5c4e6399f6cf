// The rule ladders of an account's overview line.
#include "Features/OverviewView/AccountSummaryRowModel.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>

namespace tw::detail {
namespace {

// The days the window's figure covers: "1 day" or "<n> days" up to today, else their own words
// ("yesterday", "on 20 Dec", "20–26 Dec").
std::string dayPart(const SpendSummary& spend, Date now) {
    const Calendar calendar = Calendar::tallywick();
    // The reading and its wording use the same calendar, so both agree on where a day begins.
    const SpendSummary::Reading span = spend.windowReading(now, calendar);
    if (span.span == SpendSummary::Reading::Span::lastDays) {
        return Formatting::daySpan(span.days);
    }
    return Formatting::readingDays(span, calendar);
}

// Goes through the metrics in their own order, not in the order of the ids: with "payments" listed
// before "orders" in the summary, it returns payments. Null means there is no metrics list or no
// match. The pointer leads into the summary, so it must not outlive it.
const SpendMetric* firstMetric(const SpendSummary& summary, std::initializer_list<std::string_view> ids) {
    if (!summary.metrics) {
        return nullptr;
    }
    const auto found = std::find_if(summary.metrics->begin(), summary.metrics->end(), [&](const SpendMetric& metric) {
        return std::find(ids.begin(), ids.end(), metric.id) != ids.end();
    });
    return found == summary.metrics->end() ? nullptr : &*found;
}

std::string spendSubtitle(LedgerSide side, const SpendSummary& spend, Date now) {
    switch (side) {
    case LedgerSide::revenue: {
        std::string lead = "revenue · ";
        // A count replaces the plain word: twelve orders over a week read "12 orders · 7 days",
        // and without such a metric the line is "revenue · 7 days".
        if (const SpendMetric* metric = firstMetric(spend, {"orders", "payments"})) {
            lead = Formatting::grouped(metric->value) + " " + Text::lowercased(metric->title) + " · ";
        }
        return lead + dayPart(spend, now);
    }
    case LedgerSide::traffic: {
        std::string lead = "visitors · ";
        // Here the views are added after the word, not put in its place: "visitors · 40 views · 7
        // days".
        if (const SpendMetric* views = firstMetric(spend, {"pageviews"})) {
            lead += Formatting::grouped(views->value) + " views · ";
        }
        return lead + dayPart(spend, now);
    }
    // Named without a default branch, so a compiler that checks switches can point here when a
    // side is added. These two share the general wording below.
    case LedgerSide::cost:
    case LedgerSide::domains:
        break;
    }
    return Formatting::readingText(spend, now);
}

// The first rung that applies wins. An error message hides everything else, even when a snapshot
// is there, and the provider's display name fills in when there is nothing to report.
std::string subtitleOf(const AccountState& state, const std::optional<SpendSummary>& spend, Date now) {
    if (state.errorMessage) {
        return *state.errorMessage;
    }
    if (!state.snapshot) {
        return state.descriptor.displayName;
    }
    const UsageSnapshot& snapshot = *state.snapshot;
    // Stands before the spend, so an account with both a limit and a spend speaks of what remains.
    if (snapshot.limit) {
        // A reported remainder is preferred. Otherwise it is worked out and kept from going below
        // zero: a limit of 100 with 120 used gives 0, not -20.
        const double remaining = snapshot.remaining.value_or(std::max(*snapshot.limit - snapshot.used, 0.0));
        return Formatting::remainingOfLimit(remaining, *snapshot.limit, snapshot.unit);
    }
    if (!spend) {
        return state.descriptor.displayName;
    }
    return spendSubtitle(state.descriptor.ledgerSide, *spend, now);
}

std::string headlineOf(const AccountState& state, const std::optional<double>& usedPercent,
                       const std::optional<SpendSummary>& spend, Date now) {
    // "fix" appears only while there is no snapshot. An account that needs action but has one
    // keeps its figure, and its colour carries the warning.
    if (!state.snapshot) {
        return state.needsUserAction ? "fix" : "—";
    }
    if (usedPercent) {
        // Rounds halves away from zero, so 74.5 reads "75%". A known share comes before any spend,
        // whichever side of the ledger the account is on.
        return NumberText::integer(roundHalfAwayInt64(*usedPercent)) + "%";
    }
    if (spend && state.descriptor.ledgerSide == LedgerSide::revenue) {
        return Formatting::money(spend->windowValue, *spend);
    }
    if (spend && state.descriptor.ledgerSide == LedgerSide::traffic) {
        return Formatting::grouped(spend->windowValue);
    }
    // A cost account without a balance shows the spend its line speaks of: the window's own
    // figure, not today's beside "… yesterday".
    if (spend && state.descriptor.ledgerSide == LedgerSide::cost && !state.snapshot->remainingValue()) {
        return Formatting::readingAmount(*spend, now);
    }
    // Reached without a spend, by the domains side, and by a cost account that has a remaining
    // value. The dash stands in when the snapshot offers no value either.
    return AccountState::fallbackValue(*state.snapshot).value_or("—");
}

OverviewColor headlineColorOf(const AccountState& state, const std::optional<double>& usedPercent,
                              UsageSeverity severity) {
    // Needing action outranks the severity, so even a low share is shown in the error colour.
    if (state.needsUserAction) {
        return OverviewColor::error;
    }
    if (!usedPercent) {
        return OverviewColor::primaryText;
    }
    switch (severity) {
    case UsageSeverity::neutral:
        return OverviewColor::accent;
    case UsageSeverity::warning:
        return OverviewColor::warning;
    case UsageSeverity::critical:
        return OverviewColor::critical;
    }
    // Covers a value outside the named severities, so that every path returns a colour.
    return OverviewColor::accent;
}

} // namespace

// Tries the exact interval first, then the number of days, then the summary as it stands. The
// result is empty only when the account has no snapshot or its snapshot has no spend.
std::optional<SpendSummary> AccountSummaryRowModel::windowedSpend(const AccountState& state, int64_t windowDays,
                                                                  const std::optional<DateInterval>& windowInterval,
                                                                  Date now) {
    if (!state.snapshot || !state.snapshot->spendSummary) {
        return std::nullopt;
    }
    const SpendSummary& summary = *state.snapshot->spendSummary;
    if (windowInterval) {
        // An interval the summary cannot be narrowed to is not the end: the day count below is
        // tried next.
        if (auto narrowed = summary.narrowed(*windowInterval, Calendar::tallywick(), now)) {
            return narrowed;
        }
    }
    if (auto narrowed = summary.narrowed(windowDays)) {
        return narrowed;
    }
    return summary;
}

AccountSummaryRowModel AccountSummaryRowModel::make(const AccountState& state, bool stale, int64_t windowDays,
                                                    const std::optional<DateInterval>& windowInterval, Date now) {
    AccountSummaryRowModel row;
    row.label = state.account.label;
    // Worked out once and given to both the second line and the headline, so the two speak of the
    // same window.
    const std::optional<SpendSummary> spend = windowedSpend(state, windowDays, windowInterval, now);
    // Without a snapshot the share and both marks keep their defaults, so the stale argument has
    // no effect then.
    if (state.snapshot) {
        row.usedPercent = state.snapshot->usedPercent();
        row.showsLiveDot = state.snapshot->activity && state.snapshot->activity->isActive;
        row.showsStale = stale;
    }
    // The severity reads the unrounded share: 74.9 stays neutral although it shows as 75%.
    row.severity = forPercent(row.usedPercent);
    row.subtitle = subtitleOf(state, spend, now);
    row.headline = headlineOf(state, row.usedPercent, spend, now);
    // Needs the share and the severity set above, so it has to stay after them.
    row.headlineColor = headlineColorOf(state, row.usedPercent, row.severity);
    return row;
}

} // namespace tw::detail
