// The overview's totals: which accounts join which side, the counts, the most urgent account, the
// window narrowing with its fallback, currency order, margins and the coverage note. Sums stay per
// currency, keyed upper-case whatever spelling a summary carries.
#include "Support/Portfolio/PortfolioSummary.hpp"

#include "Foundation/TimeZone.hpp"
#include "TallywickCoreTests/AccountStates.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::accountState;
using test::moneySummary;

// Checks what PortfolioSummary works out from a list of account states. Each test builds its
// states by hand, passes them in with a window length in days and an optional interval, and reads
// the results straight back, with no call needed in between. Expected sums are written per
// currency code, and an account is recognised by the id of its place in the list. withUsage
// supplies the used amount and limit that urgency is judged by, and starts a blank snapshot for an
// account that has none so that there is somewhere to store them.
AccountState withUsage(AccountState state, double used, std::optional<double> limit) {
    if (!state.snapshot) {
        state.snapshot = UsageSnapshot{};
    }
    state.snapshot->used = used;
    state.snapshot->limit = limit;
    return state;
}

// With no accounts there is no currency to choose from, so currencies() stays empty while
// primaryCurrency() still answers USD. The most urgent account and the coverage note are absent
// values, not empty text, and the window length is passed through unchanged.
TEST(PortfolioSummary, noStatesGiveAnEmptySummary) {
    const PortfolioSummary summary({}, 30, std::nullopt);
    EXPECT_TRUE(summary.spend.isEmpty());
    EXPECT_TRUE(summary.revenue.isEmpty());
    EXPECT_FALSE(summary.hasSpend());
    EXPECT_FALSE(summary.hasRevenue());
    EXPECT_EQ(summary.totalAccounts, 0);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.needsAttention, 0);
    EXPECT_EQ(summary.running, 0);
    EXPECT_FALSE(summary.mostUrgent);
    EXPECT_TRUE(summary.currencies().empty());
    EXPECT_EQ(summary.primaryCurrency(), "USD");
    EXPECT_FALSE(summary.coverageNote());
}

// One mixed list shows that the results do not share a filter: an account left out of the sums can
// still be the most urgent one or need attention.
TEST(PortfolioSummary, eachSideCountsItsOwnAccounts) {
    SpendSummary estimated = moneySummary(100, "EUR");
    estimated.isEstimate = true;
    AccountState keyMissing = accountState(LedgerSide::traffic, "Site", std::nullopt);
    keyMissing.needsUserAction = true;
    AccountState revenueMissingKey = accountState(LedgerSide::revenue, "Store", moneySummary(40, "eur"));
    revenueMissingKey.needsUserAction = true;
    // The order matters, because the most urgent account is looked up below as states[2]. The last
    // argument, false, takes the cost account "Excluded" out of the spend and the account count,
    // yet the revenue account "Shop" with the same flag still adds its 100.
    const std::vector<AccountState> states = {
        // A summary that is not narrowed keeps the provider's lower-case code.
        accountState(LedgerSide::cost, "API", moneySummary(10, "usd")),
        accountState(LedgerSide::cost, "Credits", moneySummary(500, "USD", 30, UsageUnit::credits)),
        withUsage(accountState(LedgerSide::cost, "Excluded", moneySummary(70, "USD"), false), 80, 100),
        accountState(LedgerSide::revenue, "Shop", estimated, false),
        revenueMissingKey,
        keyMissing,
        accountState(LedgerSide::domains, "Registrar", moneySummary(12, "USD")),
        accountState(LedgerSide::cost, "Never read", std::nullopt),
    };
    const PortfolioSummary summary(states, 30, std::nullopt);

    // Of the cost accounts just "API" adds money: "Credits" is counted in credits, "Excluded" is
    // switched off and "Never read" has no summary. The registrar's 12 USD belongs to the domains
    // side and stays out of spend.
    EXPECT_EQ(summary.spend.byCurrency, (std::map<std::string, double>{{"USD", 10}}));
    EXPECT_EQ(summary.spend.accounts, 1);
    // Shop's 100 EUR and Store's 40 eur meet under one upper-case key, giving 140.
    EXPECT_EQ(summary.revenue.byCurrency, (std::map<std::string, double>{{"EUR", 140}}));
    EXPECT_EQ(summary.revenue.accounts, 2);
    // The cost accounts that are not excluded are counted whether or not they report money: "API",
    // "Credits" and "Never read".
    EXPECT_EQ(summary.totalAccounts, 3);
    // The revenue account "Store" and the traffic account "Site" both wait for the user, so this
    // count reaches across sides.
    EXPECT_EQ(summary.needsAttention, 2);
    // The excluded account has used 80 of 100, which is enough to count as running low and to be
    // the most urgent. Leaving an account out of the sums does not silence its limit.
    EXPECT_EQ(summary.running, 1);
    EXPECT_EQ(summary.mostUrgent, states[2].account.id);
    // One estimated summary, here Shop's, is enough to set the flag for the whole overview.
    EXPECT_TRUE(summary.includesEstimates);
    EXPECT_EQ(summary.coverageNote(), "1 of 3 accounts report spend");
    // Lookups accept any letter case, as the keys do, and a currency with no sum reads as 0
    // instead of failing.
    EXPECT_EQ(summary.spend.amount("usd"), 10);
    EXPECT_EQ(summary.revenue.amount("Eur"), 140);
    EXPECT_EQ(summary.revenue.amount("GBP"), 0);
}

TEST(PortfolioSummary, coverageNoteOnlyWhenSomeCountedCostAccountsLackSpend) {
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        std::optional<std::string> note;
    };
    // The note appears for a partial answer: at least one counted cost account reports money and
    // at least one does not. With 1 of 1 nothing is lacking, and with 0 of 1 there is no sum to
    // qualify. An account that reports credits counts as lacking spend, which gives 1 of 2.
    const std::vector<Row> table = {
        {"all report", {accountState(LedgerSide::cost, "A", moneySummary(1, "USD"))}, std::nullopt},
        {"none report", {accountState(LedgerSide::cost, "A", std::nullopt)}, std::nullopt},
        {"credits and money",
         {accountState(LedgerSide::cost, "A", moneySummary(1, "USD", 30, UsageUnit::credits)),
          accountState(LedgerSide::cost, "B", moneySummary(1, "USD"))},
         "1 of 2 accounts report spend"},
        {"excluded accounts are not counted",
         {accountState(LedgerSide::cost, "A", std::nullopt, false),
          accountState(LedgerSide::cost, "B", moneySummary(1, "USD"))},
         std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PortfolioSummary(row.states, 30, std::nullopt).coverageNote(), row.note);
    }
}

TEST(PortfolioSummary, mostUrgentIsTheHighestUsedShareFirstOnTies) {
    const auto cost = [](const char* label, double used, std::optional<double> limit) {
        return withUsage(accountState(LedgerSide::cost, label, std::nullopt), used, limit);
    };
    // The expected account is given as an index into the row's own states, and no index means that
    // no account qualifies.
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        std::optional<std::size_t> urgent;
        int64_t running;
    };
    // The share is used divided by limit, and running counts shares from 0.75 up: 74.9 of 100
    // stays out, 75 of 100 is in. In the first row 90 of 100 and 9 of 10 are both 0.9, so the
    // earlier account wins. A missing limit or a limit of 0 gives no share at all, whereas 0 used
    // of 100 is a real share of 0. Revenue accounts are passed over for both results, even at 99
    // of 100.
    const std::vector<Row> table = {
        {"a tie goes to the first", {cost("A", 90, 100), cost("B", 9, 10)}, 0, 2},
        {"an unused pool is still a candidate", {cost("A", 0, 100)}, 0, 0},
        {"over the limit counts as full", {cost("A", 99, 100), cost("B", 300, 100), cost("C", 100, 100)}, 1, 3},
        {"75 percent is running low", {cost("A", 74.9, 100), cost("B", 75, 100)}, 1, 1},
        {"no limit, no candidate", {cost("A", 50, std::nullopt), cost("B", 50, 0)}, std::nullopt, 0},
        {"revenue accounts are never urgent",
         {withUsage(accountState(LedgerSide::revenue, "R", std::nullopt), 99, 100), cost("A", 10, 100)},
         1,
         0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const PortfolioSummary summary(row.states, 30, std::nullopt);
        EXPECT_EQ(summary.running, row.running);
        if (row.urgent) {
            EXPECT_EQ(summary.mostUrgent, row.states[*row.urgent].account.id);
        } else {
            EXPECT_FALSE(summary.mostUrgent);
        }
    }
}

TEST(PortfolioSummary, narrowsToTheIntervalElseToTheLastWindowDays) {
    // The summary is given no calendar of its own, so the zone is pinned for the whole test, and
    // before the calendar is made, to keep day boundaries the same on any machine.
    const TimeZone::ScopedOverride zone("Europe/London");
    const Calendar calendar = Calendar::tallywick();
    // Ten days across the spring clock change, 1 to 10.
    const Date first = test::local(calendar, 2026, 3, 24);
    const SpendSummary series = test::dailySummary(calendar, first, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "gbp");
    // Day numbers count from 0 and both ends are included. The end is one second before the start
    // of the day after toDay, found through the calendar because the day of the clock change has
    // 23 hours.
    const auto interval = [&](int fromDay, int toDay) {
        return DateInterval(test::dayStart(calendar, first, fromDay),
                            test::dayStart(calendar, first, toDay + 1).addingTimeInterval(-1));
    };
    struct Row {
        const char* name;
        int64_t windowDays;
        std::optional<DateInterval> interval;
        std::optional<double> spend;
    };
    // The interval is tried first: interval(2, 5) picks the values 3 to 6, or 18. The series ends
    // at index 9, so interval(5, 14) is not covered and the last three days count instead, 8 + 9 +
    // 10 = 27. No expected spend means that the account adds nothing.
    const std::vector<Row> table = {
        {"days 3 to 6 of the series", 30, interval(2, 5), 3 + 4 + 5 + 6},
        {"an interval beyond the series falls back to the last days", 3, interval(5, 14), 8 + 9 + 10},
        {"no interval: the last days", 2, std::nullopt, 9 + 10},
        {"a window at least as long as the series keeps it whole", 12, std::nullopt, 55},
        {"neither narrowing works", 20, interval(5, 14), std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        SpendSummary shortWindow = series;
        // The fallback only fails for a series shorter than its own window.
        if (!row.spend) {
            // Ten days of figures in a report that claims thirty cannot supply the last twenty,
            // and the whole report is longer than what was asked for, so neither value may stand
            // in.
            shortWindow.windowDays = 30;
        }
        const std::vector<AccountState> states = {accountState(LedgerSide::cost, "A", shortWindow)};
        const PortfolioSummary summary(states, row.windowDays, row.interval);
        // An account whose figures cannot be narrowed is still counted here, though not in
        // spend.accounts, so the coverage note can tell them apart.
        EXPECT_EQ(summary.totalAccounts, 1);
        if (row.spend) {
            EXPECT_EQ(summary.spend.byCurrency, (std::map<std::string, double>{{"GBP", *row.spend}}));
        } else {
            EXPECT_TRUE(summary.spend.byCurrency.empty());
            EXPECT_EQ(summary.spend.accounts, 0);
        }
    }
}

// Stores whose report has no days, fetched for today alone: on the one-day window their takings are
// today's and join the totals, while a thirty-day report, or one fetched for yesterday, cannot stand
// for today.
TEST(PortfolioSummary, aReportOfTodayAloneCountsOnTheOneDayWindow) {
    // The number passed to fetchedForDay is how many days back the report was fetched for: 0 is
    // today, 1 is yesterday. USD therefore ends at 250, without yesterday's 80 or the month's
    // 9000.
    const std::vector<AccountState> states = {
        accountState(LedgerSide::revenue, "Shop", test::fetchedForDay(moneySummary(1100, "EUR", 1), 0)),
        accountState(LedgerSide::revenue, "US shop", test::fetchedForDay(moneySummary(250, "USD", 1), 0)),
        accountState(LedgerSide::revenue, "Yesterday", test::fetchedForDay(moneySummary(80, "USD", 1), 1)),
        accountState(LedgerSide::revenue, "Month", moneySummary(9000, "USD", 30)),
    };
    const PortfolioSummary summary(states, 1, std::nullopt);
    EXPECT_EQ(summary.revenue.byCurrency, (std::map<std::string, double>{{"EUR", 1100}, {"USD", 250}}));
    EXPECT_EQ(summary.revenue.accounts, 2);
}

TEST(PortfolioSummary, currenciesAreOrderedByMagnitudeWithoutAddingThemUp) {
    const std::vector<AccountState> states = {
        accountState(LedgerSide::revenue, "Shop", moneySummary(100, "eur")),
        accountState(LedgerSide::cost, "API", moneySummary(-30, "USD")),
        accountState(LedgerSide::cost, "Cloud", moneySummary(20, "gbp")),
        accountState(LedgerSide::revenue, "Store", moneySummary(20, "CHF")),
        accountState(LedgerSide::revenue, "Zero", moneySummary(0, "JPY")),
    };
    const PortfolioSummary summary(states, 30, std::nullopt);
    // Each code keeps its own sum; nothing is converted or added across codes.
    EXPECT_EQ(summary.spend.byCurrency, (std::map<std::string, double>{{"GBP", 20}, {"USD", -30}}));
    EXPECT_EQ(summary.revenue.byCurrency, (std::map<std::string, double>{{"CHF", 20}, {"EUR", 100}, {"JPY", 0}}));
    // Order goes by size without the sign: 100, then 30 for the -30 USD, then CHF and GBP level at
    // 20 and settled by code, then JPY at 0.
    EXPECT_EQ(summary.currencies(), (std::vector<std::string>{"EUR", "USD", "CHF", "GBP", "JPY"}));
    // USD is preferred whenever it is present, even though EUR is the larger sum here.
    EXPECT_EQ(summary.primaryCurrency(), "USD");
    // One side alone leaves out essentially-zero sums unless the sum is its only one.
    EXPECT_EQ(summary.revenue.currencies(), (std::vector<std::string>{"EUR", "CHF"}));
    EXPECT_EQ(summary.spend.currencies(), (std::vector<std::string>{"USD", "GBP"}));
    CurrencyTotals onlyZero;
    onlyZero.add(0, "jpy");
    EXPECT_EQ(onlyZero.currencies(), std::vector<std::string>{"JPY"});

    // Without a dollar account the primary currency is the first by size, EUR at 100 against GBP
    // at 20.
    const std::vector<AccountState> noDollar = {states[0], states[2]};
    EXPECT_EQ(PortfolioSummary(noDollar, 30, std::nullopt).primaryCurrency(), "EUR");
}

TEST(PortfolioSummary, marginNeedsBothSidesInTheSameCurrency) {
    const std::vector<AccountState> states = {
        accountState(LedgerSide::revenue, "Shop", moneySummary(200, "USD")),
        accountState(LedgerSide::cost, "API", moneySummary(50, "usd")),
        accountState(LedgerSide::revenue, "Store", moneySummary(0, "EUR")),
        accountState(LedgerSide::cost, "Cloud", moneySummary(5, "EUR")),
        accountState(LedgerSide::revenue, "Boutique", moneySummary(80, "GBP")),
    };
    const PortfolioSummary summary(states, 30, std::nullopt);
    struct Row {
        const char* code;
        std::optional<double> margin;
        std::optional<double> percent;
    };
    // The percentage is the margin over revenue: 200 - 50 = 150, and 150 / 200 is 75. EUR has a
    // margin of 0 - 5 but no percentage, as its revenue is 0. GBP has revenue and no cost, which
    // gives no margin rather than a margin of 80.
    const std::vector<Row> table = {
        {"usd", 150, 75},
        {"EUR", -5, std::nullopt},
        {"GBP", std::nullopt, std::nullopt},
        {"JPY", std::nullopt, std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(summary.margin(row.code), row.margin);
        EXPECT_EQ(summary.marginPercent(row.code), row.percent);
    }
}

} // namespace
} // namespace tw
