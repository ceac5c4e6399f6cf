// An account's overview line: the used share against the severity boundaries (the headline rounds,
// the severity does not), a zero limit, the revenue and traffic leads from their metrics, a cost
// account's figure of today, accounts without readings, the stale mark, and a summary too short for
// the window, which is shown as reported.
#include "Features/OverviewView/AccountSummaryRowModel.hpp"

#include "Foundation/TimeZone.hpp"
#include "Support/Model/Formatting.hpp"
#include "TallywickCoreTests/AccountStates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw::detail {
namespace {

using test::accountState;
using test::dailySummary;
using test::dayStart;
using test::local;

// A seven-day window ending today, Wednesday 1 April 2026, in London.
struct Window {
    // Must stay the first member: members are initialised in the order declared, and the calendar
    // and the dates below have to be worked out under the London override.
    TimeZone::ScopedOverride zone{"Europe/London"};
    Calendar calendar = Calendar::tallywick();
    Date now = local(calendar, 2026, 4, 1, 15);
    // Six days back plus today makes seven, from 26 March to 1 April. British clocks go forward on
    // 29 March 2026, so subtracting six times 24 hours would land at 23:00 on 25 March; counting
    // calendar days does not.
    Date first = dayStart(calendar, now, -6);
    // Ends one second before tomorrow begins, at 23:59:59 today, so that the window does not touch
    // an eighth day.
    DateInterval interval{first, dayStart(calendar, now, 1).addingTimeInterval(-1)};

    // Daily values ending today.
    SpendSummary series(const std::vector<double>& values) const {
        // The first day is chosen so that the last value falls on today: seven values start at -6,
        // three at -2, and one at 0, which is today. The size is cast before the subtraction
        // because it is unsigned and could not go below zero.
        return dailySummary(calendar, dayStart(calendar, now, 1 - static_cast<int>(values.size())), values);
    }
    AccountSummaryRowModel row(const AccountState& state, bool stale = false) const {
        return AccountSummaryRowModel::make(state, stale, 7, interval, now);
    }
};

// An account read as a usage snapshot instead of a daily summary. No limit and a limit of 0 are
// different inputs, which is why limit and remaining are optional.
AccountState pool(double used, std::optional<double> limit, std::optional<double> remaining = std::nullopt,
                  UsageUnit unit = UsageUnit::credits) {
    AccountState state = accountState(LedgerSide::cost, "Pool", std::nullopt, true, ProviderID::openrouter);
    UsageSnapshot snapshot;
    snapshot.used = used;
    snapshot.limit = limit;
    snapshot.remaining = remaining;
    snapshot.unit = unit;
    state.snapshot = snapshot;
    return state;
}

TEST(AccountSummaryRowModel, usedShareRoundsTheHeadlineButNotTheSeverity) {
    const Window window;
    // With a limit of 100 the used amount is also the percentage. Each boundary is tried from both
    // sides: 74.9 reads "75%" but is still neutral, while 75 itself is a warning. 120 and -5 are
    // held to 100 and 0.
    const struct {
        double used;
        double percent;
        UsageSeverity severity;
        const char* headline;
        OverviewColor color;
    } cases[] = {
        {74.9, 74.9, UsageSeverity::neutral, "75%", OverviewColor::accent},
        {75, 75, UsageSeverity::warning, "75%", OverviewColor::warning},
        {94.5, 94.5, UsageSeverity::warning, "95%", OverviewColor::warning},
        {95, 95, UsageSeverity::critical, "95%", OverviewColor::critical},
        {120, 100, UsageSeverity::critical, "100%", OverviewColor::critical},
        {-5, 0, UsageSeverity::neutral, "0%", OverviewColor::accent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        const AccountSummaryRowModel row = window.row(pool(c.used, 100));
        // Asserted, not merely expected, because usedPercent is dereferenced on the next line.
        ASSERT_TRUE(row.showsBar());
        EXPECT_DOUBLE_EQ(*row.usedPercent, c.percent);
        EXPECT_EQ(row.severity, c.severity);
        EXPECT_EQ(row.headline, c.headline);
        EXPECT_EQ(row.headlineColor, c.color);
        // The tooltip still reads the remaining amount although the bar takes the second line.
        EXPECT_EQ(row.subtitle, Formatting::remainingOfLimit(std::max(100 - c.used, 0.0), 100, UsageUnit::credits));
    }
}

TEST(AccountSummaryRowModel, aZeroLimitShowsNoBarAndTheRemainingBalance) {
    const Window window;
    // Used 10, limit 0, remaining 40. A share of nothing cannot be computed, so the row falls back
    // to the balance as its headline and the severity stays neutral.
    const AccountSummaryRowModel row = window.row(pool(10, 0, 40));
    EXPECT_FALSE(row.showsBar());
    EXPECT_EQ(row.severity, UsageSeverity::neutral);
    EXPECT_EQ(row.subtitle, Formatting::remainingOfLimit(40, 0, UsageUnit::credits));
    EXPECT_EQ(row.headline, "40");
    EXPECT_EQ(row.headlineColor, OverviewColor::primaryText);
}

TEST(AccountSummaryRowModel, secondLineBySideOfTheLedger) {
    const Window window;
    // Takes the summary by value, so the metrics go onto a copy and the series passed in can be
    // used for other cases.
    const auto withMetrics = [](SpendSummary summary, std::vector<SpendMetric> metrics) {
        summary.metrics = std::move(metrics);
        return summary;
    };
    const SpendMetric payments{"payments", "Payments", 1234, SpendMetric::Kind::count, std::nullopt};
    const SpendMetric orders{"orders", "Orders", 17, SpendMetric::Kind::count, std::nullopt};
    const SpendMetric refunds{"refunds", "Refunds", 3, SpendMetric::Kind::count, std::nullopt};
    // The fraction shows that counts are written as whole numbers: 5000.4 reads "5,000 views".
    const SpendMetric views{"pageviews", "Pageviews", 5000.4, SpendMetric::Kind::count, std::nullopt};
    const std::vector<double> week(7, 10);

    SpendSummary visitors = window.series({120});
    visitors.unit = UsageUnit::visitors;
    visitors.reportsToday = true;
    SpendSummary weekOfVisitors = window.series(std::vector<double>(7, 1000));
    weekOfVisitors.unit = UsageUnit::visitors;
    // The week adds up to 8.50 and today is 2.50, so a row that showed the total instead of
    // today's spend would fail.
    SpendSummary costToday = window.series({1, 1, 1, 1, 1, 1, 2.5});
    costToday.reportsToday = true;
    costToday.todayValue = 2.5;

    // In the first case refunds come before payments, yet payments lead the line: a metric that is
    // neither orders nor payments is passed over. Where both are present, their order in the list
    // decides.
    const struct {
        const char* name;
        LedgerSide side;
        SpendSummary summary;
        int64_t windowDays;
        const char* subtitle;
        const char* headline;
    } cases[] = {
        {"payments lead the revenue line", LedgerSide::revenue, withMetrics(window.series(week), {refunds, payments}),
         7, "1,234 payments · 7 days", "$70.00"},
        {"the first of orders and payments wins", LedgerSide::revenue,
         withMetrics(window.series(week), {orders, payments}), 7, "17 orders · 7 days", "$70.00"},
        {"revenue without either metric", LedgerSide::revenue, withMetrics(window.series(week), {refunds}), 7,
         "revenue · 7 days", "$70.00"},
        {"traffic without pageviews over one day", LedgerSide::traffic, visitors, 1, "visitors · 1 day", "120"},
        {"traffic with pageviews", LedgerSide::traffic, withMetrics(weekOfVisitors, {views}), 7,
         "visitors · 5,000 views · 7 days", "7,000"},
        {"a cost account's spend of today, whatever the window", LedgerSide::cost, costToday, 7, "$2.50 today",
         "$2.50"},
        // Three days reported for a seven-day window: shown as reported.
        {"a summary too short for the window", LedgerSide::revenue, window.series({5, 5, 5}), 7, "revenue · 3 days",
         "$15.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState state = accountState(c.side, "Shop", c.summary);
        // Calls make directly because Window::row is fixed at seven days. The one-day case runs
        // from midnight to now, 15:00, instead of to the end of the day.
        const AccountSummaryRowModel row = AccountSummaryRowModel::make(
            state, false, c.windowDays,
            c.windowDays == 1
                ? std::optional<DateInterval>(DateInterval(dayStart(window.calendar, window.now), window.now))
                : std::optional<DateInterval>(window.interval),
            window.now);
        EXPECT_FALSE(row.showsBar());
        EXPECT_EQ(row.subtitle, c.subtitle);
        EXPECT_EQ(row.headline, c.headline);
        EXPECT_EQ(row.headlineColor, OverviewColor::primaryText);
    }
}

// Yesterday cut from a week that holds today: the figure beside the name is yesterday's as well,
// not today's beside "… yesterday".
TEST(AccountSummaryRowModel, aCostAccountsFigureAndLineSpeakOfTheSameDays) {
    const Window window;
    // Yesterday is 4, today 2.5 and the week 11.5, so the expected "$4.00" can only come from
    // yesterday.
    SpendSummary spend = window.series({1, 1, 1, 1, 1, 4, 2.5});
    spend.reportsToday = true;
    spend.todayValue = 2.5;
    const DateInterval yesterday(dayStart(window.calendar, window.now, -1),
                                 dayStart(window.calendar, window.now).addingTimeInterval(-1));
    // The summary is first cut to the week, which still holds today and its todayValue. Only make,
    // given yesterday's interval, narrows it to the single day, and today's figure must not
    // survive that step.
    const AccountState state =
        accountState(LedgerSide::cost, "Tools", spend.forWindow(window.interval, window.now, window.calendar));
    const AccountSummaryRowModel row = AccountSummaryRowModel::make(state, false, 1, yesterday, window.now);
    EXPECT_EQ(row.subtitle, "$4.00 yesterday");
    EXPECT_EQ(row.headline, "$4.00");
}

TEST(AccountSummaryRowModel, accountsWithoutAReading) {
    const Window window;
    // An error text takes the second line whether or not the user must act; the flag alone decides
    // between "fix" in the error colour and a plain dash. With no error, the line falls back to
    // the provider's display name.
    const struct {
        const char* name;
        std::optional<std::string> error;
        bool needsUserAction;
        const char* subtitle;
        const char* headline;
        OverviewColor color;
    } cases[] = {
        {"a rejected key", "The key was rejected.", true, "The key was rejected.", "fix", OverviewColor::error},
        {"a failure that needs no action", "Timed out.", false, "Timed out.", "—", OverviewColor::primaryText},
        {"nothing fetched yet", std::nullopt, false, "Stripe", "—", OverviewColor::primaryText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState state = accountState(LedgerSide::cost, "Key", std::nullopt);
        state.descriptor.displayName = "Stripe";
        state.errorMessage = c.error;
        state.needsUserAction = c.needsUserAction;
        // Stale is passed as true in each case, so the missing mark below comes from the missing
        // reading, not from the argument.
        const AccountSummaryRowModel row = window.row(state, true);
        EXPECT_EQ(row.subtitle, c.subtitle);
        EXPECT_EQ(row.headline, c.headline);
        EXPECT_EQ(row.headlineColor, c.color);
        // Stale means an old reading; without one there is nothing to call stale.
        EXPECT_FALSE(row.showsStale);
    }
}

TEST(AccountSummaryRowModel, anErrorOverAKeptReadingLeadsTheLineAndTurnsTheFigureRed) {
    const Window window;
    // Half the limit is used, which by itself is neutral and would give the accent colour, so the
    // red can only come from the error. As there is a reading, the headline stays "50%" and does
    // not become "fix".
    AccountState state = pool(50, 100);
    state.errorMessage = "The key was rejected.";
    state.needsUserAction = true;
    const AccountSummaryRowModel row = window.row(state, true);
    EXPECT_EQ(row.subtitle, "The key was rejected.");
    EXPECT_EQ(row.headline, "50%");
    EXPECT_EQ(row.headlineColor, OverviewColor::error);
    EXPECT_TRUE(row.showsStale);
}

TEST(AccountSummaryRowModel, liveActivityMarksTheLabel) {
    const Window window;
    for (const bool active : {true, false}) {
        AccountState state = pool(1, 10);
        ProviderActivity activity;
        // An activity is attached in both rounds, so its mere presence must not light the dot;
        // isActive decides.
        activity.isActive = active;
        // The snapshot is optional; pool has filled it, so it can be reached through the arrow
        // here.
        state.snapshot->activity = activity;
        EXPECT_EQ(window.row(state).showsLiveDot, active);
    }
}

} // namespace
} // namespace tw::detail
