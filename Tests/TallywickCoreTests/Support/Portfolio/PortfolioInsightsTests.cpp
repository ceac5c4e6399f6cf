// The overview's insights: one entry per calendar day of the window across clock changes, the one
// currency of the series, and each finding's rule (revenue change, payback, biggest cost, running
// out) with the cap of three.
#include "Support/Portfolio/PortfolioInsights.hpp"

#include "TallywickCoreTests/AccountStates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::accountState;
using test::dailySummary;
using test::dayStart;
using test::local;
using Insight = PortfolioInsights::Insight;

// A seven-day window across London's spring clock change (29 March 2026).
struct Window {
    // Members are initialised in the order they are declared, and each later one uses those before
    // it. Moving `calendar` or `first` further down would have the others read a value not yet
    // set.
    Calendar calendar = test::calendarIn("Europe/London");
    Date first = local(calendar, 2026, 3, 26);
    // The end is one second before the eighth midnight, so that day gets no entry. The end is
    // counted in calendar days because the clock change makes these seven days an hour shorter
    // than 7 × 24 hours.
    DateInterval interval{first, dayStart(calendar, first, 7).addingTimeInterval(-1)};
    // Falls in the afternoon of the window's last day, so the window is not over yet at this
    // moment.
    Date now = local(calendar, 2026, 4, 1, 15);

    // `values` for the window's days, preceded by `before` days of earlier values.
    SpendSummary series(const std::vector<double>& before, const std::vector<double>& values,
                        std::string_view currency = "USD") const {
        // The earlier values go in front and the start moves back by as many days, so `values[0]`
        // lands on the window's first day. The cast comes before the minus because negating the
        // unsigned size would wrap round to a huge number.
        std::vector<double> all = before;
        all.insert(all.end(), values.begin(), values.end());
        return dailySummary(calendar, dayStart(calendar, first, -static_cast<int>(before.size())), all, currency);
    }
    SpendSummary flat(double perDay, std::string_view currency = "USD") const {
        // Has no days before the window, so revenue built this way cannot be compared with an
        // earlier period.
        return series({}, std::vector<double>(7, perDay), currency);
    }
    PortfolioInsights insights(const std::vector<AccountState>& states) const {
        return PortfolioInsights(states, interval, now, calendar);
    }
};

AccountState runningOutAt(std::string label, Projection projection, bool countsInTotals = true) {
    // The account has no spend summary, so it adds nothing to the costs and only its projection
    // can lead to a finding.
    AccountState state = accountState(LedgerSide::cost, std::move(label), std::nullopt, countsInTotals);
    state.projection = projection;
    return state;
}

std::vector<Insight::Kind> kinds(const PortfolioInsights& insights) {
    std::vector<Insight::Kind> result;
    // Keeps the order of the findings, so a comparison checks their rank as well as their
    // presence.
    for (const Insight& insight : insights.insights) {
        result.push_back(insight.kind());
    }
    return result;
}

// The days come from the window and not from the accounts, so an empty list still gives seven
// entries, and the currency falls back to dollars.
TEST(PortfolioInsights, noStatesGiveOneZeroedDayPerCalendarDay) {
    const Window window;
    const PortfolioInsights insights = window.insights({});
    EXPECT_EQ(insights.currency, "USD");
    ASSERT_EQ(insights.days.size(), 7u);
    // Steps of 86,400 seconds would be an hour off from 30 March on, the fifth entry, which is why
    // the expected days come from the calendar.
    for (std::size_t i = 0; i < insights.days.size(); ++i) {
        SCOPED_TRACE(i);
        // Local midnights, also after the clock change.
        EXPECT_EQ(insights.days[i].day, dayStart(window.calendar, window.first, static_cast<int>(i)));
        EXPECT_EQ(insights.days[i].earned, 0);
        EXPECT_EQ(insights.days[i].spent, 0);
    }
    EXPECT_TRUE(insights.insights.empty());
    EXPECT_FALSE(insights.hasChart());
}

// The same account charts over seven days and not over one, so the length of the window makes the
// difference and not the amounts.
TEST(PortfolioInsights, aOneDayWindowNeverCharts) {
    const Window window;
    // One hour of a day is enough for an entry, and the entry holds the day's full 10. The series'
    // six later days lie outside and add nothing.
    const DateInterval oneDay(window.first, window.first.addingTimeInterval(3600));
    const std::vector<AccountState> states = {accountState(LedgerSide::revenue, "Shop", window.flat(10))};
    const PortfolioInsights insights(states, oneDay, window.now, window.calendar);
    ASSERT_EQ(insights.days.size(), 1u);
    EXPECT_EQ(insights.days[0].earned, 10);
    EXPECT_FALSE(insights.hasChart());
    EXPECT_TRUE(window.insights(states).hasChart());
}

// The currency with the largest revenue over the window is chosen, and earnings and costs in other
// currencies are then left out, not converted.
TEST(PortfolioInsights, theSeriesSpeaksOfTheLargestRevenueCurrencyOnly) {
    const Window window;
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        std::string currency;
        double earned; // per day
        double spent;  // per day
    };
    // In the first row 900 euros beat 400 dollars as bare numbers, and of the costs only the 2 in
    // euros remain. In the third row "usd" and "USD" are two currencies, so 3 wins over 2 and they
    // are not added up to 5. The flag that keeps an account out of the totals removes its cost, 9
    // here, but not its revenue.
    const std::vector<Row> table = {
        {"euro earns more",
         {accountState(LedgerSide::revenue, "EU shop", window.series({}, {900, 0, 0, 0, 0, 0, 0}, "EUR")),
          accountState(LedgerSide::revenue, "US shop", window.flat(400.0 / 7)),
          accountState(LedgerSide::cost, "US cloud", window.flat(5)),
          accountState(LedgerSide::cost, "EU cloud", window.flat(2, "EUR"))},
         "EUR",
         0,
         2},
        {"no revenue: dollars",
         {accountState(LedgerSide::cost, "US cloud", window.flat(5)),
          accountState(LedgerSide::cost, "EU cloud", window.flat(2, "EUR"))},
         "USD",
         0,
         5},
        {"codes compared as stored",
         {accountState(LedgerSide::revenue, "A", window.flat(3, "usd")),
          accountState(LedgerSide::revenue, "B", window.flat(2, "USD"))},
         "usd",
         3,
         0},
        {"excluded cost stays out, excluded revenue counts",
         {accountState(LedgerSide::revenue, "Shop", window.flat(4), false),
          accountState(LedgerSide::cost, "Hidden", window.flat(9), false),
          accountState(LedgerSide::cost, "Cloud", window.flat(1))},
         "USD",
         4,
         1},
        {"traffic and non-money summaries never count",
         {accountState(LedgerSide::traffic, "Site", window.flat(50)), accountState(LedgerSide::cost, "Credits",
                                                                                   [&] {
                                                                                       SpendSummary credits =
                                                                                           window.flat(50);
                                                                                       // The amounts stay at 50 a day and only the unit
                                                                                       // changes, so the unit is what keeps them out of the
                                                                                       // costs.
                                                                                       credits.unit =
                                                                                           UsageUnit::credits;
                                                                                       return credits;
                                                                                   }())},
         "USD",
         0,
         0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const PortfolioInsights insights = window.insights(row.states);
        EXPECT_EQ(insights.currency, row.currency);
        ASSERT_EQ(insights.days.size(), 7u);
        // Starts at the second day because the euro row earns its whole 900 on the first; the
        // remaining days are even in each row.
        for (std::size_t i = 1; i < insights.days.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(insights.days[i].earned, row.earned);
            EXPECT_DOUBLE_EQ(insights.days[i].spent, row.spent);
        }
    }
}

// Two things must agree after the short day: the calendar day of an entry and the day under which
// the series stores its value. If the 01:00 start were carried over to the 8th and 9th, they would
// miss each other and those days would show nothing earned.
TEST(PortfolioInsights, daysAfterASkippedMidnightStillMeetTheirEntries) {
    // Santiago skips midnight on 7 September 2025: that day begins at 01:00.
    const Calendar calendar = test::calendarIn("America/Santiago");
    // Asks for the start of the day from noon, a time that exists, because midnight does not on
    // this date.
    const Date first = *calendar.startOfDay(local(calendar, 2025, 9, 7, 12));
    const DateInterval interval(first, dayStart(calendar, first, 3).addingTimeInterval(-1));
    const std::vector<AccountState> states = {
        accountState(LedgerSide::revenue, "Shop", dailySummary(calendar, first, {1, 2, 3}))};
    const PortfolioInsights insights(states, interval, first, calendar);
    ASSERT_EQ(insights.days.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(insights.days[i].day, dayStart(calendar, first, static_cast<int>(i)));
        EXPECT_EQ(insights.days[i].earned, static_cast<double>(i + 1));
    }
}

// The change is the window's revenue over that of the seven days before, less one: 110 / 100 - 1 =
// 0.1. It is given only if the earlier period is fully covered and not zero.
TEST(PortfolioInsights, revenueChangeComparesWithTheEquallyLongPeriodBefore) {
    const Window window;
    const std::vector<double> week(7, 110.0 / 7);
    const std::vector<double> before(7, 100.0 / 7);
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        std::optional<double> change;
    };
    // The account has a summary but no daily values, which differs from days that are present and
    // hold 0.
    SpendSummary empty = window.flat(0);
    empty.daily.clear();
    // In the second row seven days of 1 precede seven of 2, so 14 / 7 - 1 = 1.0 and the 999s
    // further back are not read. Six earlier days instead of seven withhold the finding, and so
    // does one revenue account in the same currency without a series. The euro account also lacks
    // a history but blocks nothing, since the series is in dollars.
    const std::vector<Row> table = {
        {"110 against 100", {accountState(LedgerSide::revenue, "Shop", window.series(before, week))}, 0.1},
        {"older days do not count",
         {accountState(LedgerSide::revenue, "Shop",
                       window.series({999, 999, 999, 999, 999, 999, 999, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2}))},
         1.0},
        {"a series starting inside the previous period",
         {accountState(LedgerSide::revenue, "Shop", window.series({1, 1, 1, 1, 1, 1}, week))},
         std::nullopt},
        {"one account without a series",
         {accountState(LedgerSide::revenue, "Shop", window.series(before, week)),
          accountState(LedgerSide::revenue, "New", empty)},
         std::nullopt},
        {"nothing before",
         {accountState(LedgerSide::revenue, "Shop", window.series({0, 0, 0, 0, 0, 0, 0}, week))},
         std::nullopt},
        {"another currency's history does not count",
         {accountState(LedgerSide::revenue, "Shop", window.series(before, week)),
          accountState(LedgerSide::revenue, "EU", window.series({}, {1, 1, 1, 1, 1, 1, 1}, "EUR"))},
         0.1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const PortfolioInsights insights = window.insights(row.states);
        std::optional<Insight::RevenueChange> change;
        // Other findings may stand in the list too, so the change is picked out by its type and
        // not by its position.
        for (const Insight& insight : insights.insights) {
            if (const auto* found = std::get_if<Insight::RevenueChange>(&insight.value)) {
                change = *found;
            }
        }
        // Ends the test on a mismatch, so the expected value below is read only when there is one.
        ASSERT_EQ(change.has_value(), row.change.has_value());
        if (change) {
            // The sums are built from sevenths, which floating point cannot hold exactly, so a
            // tiny tolerance is allowed.
            EXPECT_NEAR(change->value, *row.change, 1e-12);
            EXPECT_EQ(change->days, 7);
        }
    }
}

// Payback is earnings over costs and must be above 1; the biggest cost needs at least two accounts
// that really spent in the series' currency.
TEST(PortfolioInsights, paybackAndBiggestCostFollowTheirThresholds) {
    const Window window;
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        std::optional<Insight> payback;
        std::optional<Insight> biggest;
    };
    // Puts the whole sum on the first day and has no earlier days, so no revenue change can appear
    // among the expected findings.
    const auto perWeek = [&](double total, std::string_view currency = "USD") {
        return window.series({}, {total, 0, 0, 0, 0, 0, 0}, currency);
    };
    // First row: 300 / (60 + 40) = 3, and API has 60 of 100, a share of 0.6. Second row: 100 / 100
    // is exactly 1 and gives no payback. An account that spent 0 is not a second spender, so API
    // alone is not named. In the last row the hidden and the euro account drop out, which again
    // leaves one spender.
    const std::vector<Row> table = {
        {"earned 300, spent 60 and 40",
         {accountState(LedgerSide::revenue, "Shop", perWeek(300)), accountState(LedgerSide::cost, "API", perWeek(60)),
          accountState(LedgerSide::cost, "Cloud", perWeek(40))},
         Insight{Insight::Payback{3, "USD"}},
         Insight{Insight::BiggestCost{"API", 0.6}}},
        {"earned equals spent; a tie names the first",
         {accountState(LedgerSide::revenue, "Shop", perWeek(100)), accountState(LedgerSide::cost, "API", perWeek(50)),
          accountState(LedgerSide::cost, "Cloud", perWeek(50))},
         std::nullopt,
         Insight{Insight::BiggestCost{"API", 0.5}}},
        {"a single spender",
         {accountState(LedgerSide::revenue, "Shop", perWeek(100)), accountState(LedgerSide::cost, "API", perWeek(50)),
          accountState(LedgerSide::cost, "Idle", perWeek(0))},
         Insight{Insight::Payback{2, "USD"}},
         std::nullopt},
        {"excluded and foreign spend are not candidates",
         {accountState(LedgerSide::cost, "API", perWeek(50)),
          accountState(LedgerSide::cost, "Hidden", perWeek(80), false),
          accountState(LedgerSide::cost, "EU", perWeek(90, "EUR"))},
         std::nullopt,
         std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const PortfolioInsights insights = window.insights(row.states);
        // Payback comes before the biggest cost, and comparing the whole list also shows that no
        // other finding was added.
        std::vector<Insight> expected;
        if (row.payback) {
            expected.push_back(*row.payback);
        }
        if (row.biggest) {
            expected.push_back(*row.biggest);
        }
        EXPECT_EQ(insights.insights, expected);
    }
}

// An empty date counts only when it is later than `now`. The earliest is named, and on a tie the
// account that comes first in the list.
TEST(PortfolioInsights, runningOutNamesTheEarliestFutureEmptyDate) {
    const Window window;
    const Date soon = window.now.addingTimeInterval(3600);
    const Date later = window.now.addingTimeInterval(7200);
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        std::optional<Insight> finding;
    };
    // Running empty and running out before a reset both count, and they compete by date. An amount
    // left unused at the reset does not. Unlike the biggest cost, this finding also takes accounts
    // kept out of the totals, because they can still run dry.
    const std::vector<Row> table = {
        {"ran empty an hour ago",
         {runningOutAt("Past", Projection::emptyAt(window.now.addingTimeInterval(-3600), 1))},
         std::nullopt},
        {"empty right now is not ahead", {runningOutAt("Now", Projection::emptyAt(window.now, 1))}, std::nullopt},
        {"the earliest wins, first on ties",
         {runningOutAt("Later", Projection::exhaustsBeforeReset(later, 1)),
          runningOutAt("Soon", Projection::emptyAt(soon, 1)), runningOutAt("Also soon", Projection::emptyAt(soon, 1))},
         Insight{Insight::RunningOut{"Soon", soon}}},
        {"excluded from totals still runs out",
         {runningOutAt("Hidden", Projection::emptyAt(soon, 1), false)},
         Insight{Insight::RunningOut{"Hidden", soon}}},
        {"revenue accounts and waste do not run out",
         {[&] {
              // The date is the same one that gives a finding for a cost account above, so only
              // the revenue side explains why there is none.
              AccountState state = accountState(LedgerSide::revenue, "Shop", std::nullopt);
              state.projection = Projection::emptyAt(soon, 1);
              return state;
          }(),
          runningOutAt("Waste", Projection::unusedAtReset(5, 50, 1))},
         std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const PortfolioInsights insights = window.insights(row.states);
        EXPECT_EQ(insights.insights, row.finding ? std::vector<Insight>{*row.finding} : std::vector<Insight>{});
    }
}

// All four findings apply here: revenue went from 70 to 100, payback is 100 / 40 = 2.5, API has 30
// of the 40 spent, and the pool runs empty in a minute. Running out ranks last, so the cap drops
// it, however near its date is.
TEST(PortfolioInsights, keepsAtMostThreeFindingsDroppingRunningOut) {
    const Window window;
    const std::vector<AccountState> states = {
        accountState(LedgerSide::revenue, "Shop", window.series({10, 10, 10, 10, 10, 10, 10}, {100, 0, 0, 0, 0, 0, 0})),
        accountState(LedgerSide::cost, "API", window.series({}, {30, 0, 0, 0, 0, 0, 0})),
        accountState(LedgerSide::cost, "Cloud", window.series({}, {10, 0, 0, 0, 0, 0, 0})),
        runningOutAt("Pool", Projection::emptyAt(window.now.addingTimeInterval(60), 1)),
    };
    const PortfolioInsights insights = window.insights(states);
    EXPECT_EQ(kinds(insights), (std::vector<Insight::Kind>{Insight::Kind::revenueChange, Insight::Kind::payback,
                                                           Insight::Kind::biggestCost}));
    // Without the revenue history the fourth finding moves up.
    std::vector<AccountState> fewer = states;
    // Without earlier days the revenue change falls away and leaves three findings. That running
    // out now appears shows that the cap had removed it before, and not a rule of its own.
    fewer[0] = accountState(LedgerSide::revenue, "Shop", window.series({}, {100, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(
        kinds(window.insights(fewer)),
        (std::vector<Insight::Kind>{Insight::Kind::payback, Insight::Kind::biggestCost, Insight::Kind::runningOut}));
}

} // namespace
} // namespace tw
