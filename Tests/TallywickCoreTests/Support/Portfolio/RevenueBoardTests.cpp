// The revenue board: one currency chosen by window totals with every other currency left off, the
// merged feed's order, today's takings with the 24-hour series and the same time yesterday, and
// the recurring-revenue figures from the pulse, the metrics and the window.
#include "Support/Portfolio/RevenueBoard.hpp"

#include "Support/TestDates.hpp"
#include "TallywickCoreTests/AccountStates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::accountState;
using test::dateAt;
using test::moneySummary;

// Checks the figures RevenueBoard derives from hand-built revenue accounts over one fixed London
// window. The with... helpers take a plain money summary and lay today's takings, metrics or a
// feed over it, accountState wraps the result, and board() adds the shared window and calendar.
// The board first settles on a currency from the totals inside the window, and today's takings,
// recurring revenue and the feed then come from the accounts in that currency. Most tests
// therefore keep all accounts in USD, so that the choice does not disturb the figure under test.
const Calendar calendar = test::calendarIn("Europe/London");
// Thirty days up to 1 April 2026, across the spring clock change.
const DateInterval window(test::local(calendar, 2026, 3, 3), test::local(calendar, 2026, 4, 2).addingTimeInterval(-1));

// Passing the window and calendar from one place keeps the expected sums below tied to the same
// thirty days, 3 March to 1 April.
RevenueBoard board(const std::vector<AccountState>& states) {
    return RevenueBoard(states, window, calendar);
}

// Sets reportsToday along with the value, because a todayValue without that flag is ignored. It
// replaces the whole pulse, so recurring revenue or a subscription count has to be set after this
// call or it is lost.
SpendSummary withToday(SpendSummary summary, double today, std::optional<std::vector<double>> hourly = std::nullopt,
                       std::optional<double> sameTimeYesterday = std::nullopt) {
    summary.todayValue = today;
    summary.reportsToday = true;
    summary.pulse = RevenuePulse{std::nullopt, std::nullopt, std::move(hourly), sameTimeYesterday};
    return summary;
}

SpendSummary withMetrics(SpendSummary summary, std::vector<SpendMetric> metrics) {
    summary.metrics = std::move(metrics);
    return summary;
}

SpendMetric metric(std::string id, double value) {
    return SpendMetric{std::move(id), id, value, SpendMetric::Kind::money, {}};
}

SpendSummary withFeed(SpendSummary summary, std::vector<RecentActivity> recent) {
    summary.recent = std::move(recent);
    return summary;
}

// All activities carry the same amount of 10, so a feed can be told apart by id and time alone.
// The id is given without a provider; the board puts the provider in front, as in "stripe:us_1".
RecentActivity activity(std::string id, const char* at, std::string_view currency = "USD") {
    return RecentActivity(std::move(id), "Payment", "", 10, currency, dateAt(at), RecentActivity::Kind::payment);
}

// All hours hold the same value, so checking the first and last hour of a sum is enough. The count
// can be lowered to make an incomplete day.
std::vector<double> hours(double each, std::size_t count = 24) {
    return std::vector<double>(count, each);
}

// Today's takings add what each service reported of today: a report fetched for today alone counts
// whole; one fetched for yesterday, or a longer one without days, says nothing of today.
TEST(RevenueBoard, todayAddsOnlyWhatTheServicesReportedOfToday) {
    // The first account brings its todayValue of 12, not its total of 300, and the second its full
    // 40. The 70 of yesterday and the 900 of the month add nothing, which leaves 52.
    const std::vector<AccountState> states = {
        accountState(LedgerSide::revenue, "Series", withToday(moneySummary(300, "USD"), 12)),
        accountState(LedgerSide::revenue, "Today's report", test::fetchedForDay(moneySummary(40, "USD", 1), 0)),
        accountState(LedgerSide::revenue, "Yesterday's report", test::fetchedForDay(moneySummary(70, "USD", 1), 1)),
        accountState(LedgerSide::revenue, "Month's report", moneySummary(900, "USD", 30)),
    };
    EXPECT_EQ(board(states).today, 12 + 40);
}

TEST(RevenueBoard, noQualifyingAccountGivesAnEmptyDollarBoard) {
    // A cost account does not qualify even when it reports today's value, and a revenue account
    // does not qualify without a summary.
    const std::vector<AccountState> states = {
        accountState(LedgerSide::cost, "API", withToday(moneySummary(50, "USD"), 5)),
        accountState(LedgerSide::revenue, "Never read", std::nullopt),
    };
    for (const RevenueBoard& empty : {board({}), board(states)}) {
        // The whole board is compared with a default one, so a field that picked up a trace of the
        // cost account's 50 or 5 would show.
        EXPECT_EQ(empty, RevenueBoard());
        EXPECT_EQ(empty.currency, "USD");
        EXPECT_FALSE(empty.hasFeed());
        EXPECT_FALSE(empty.hasMRR());
        EXPECT_FALSE(empty.change());
        EXPECT_FALSE(empty.netNewMRR());
    }
}

TEST(RevenueBoard, speaksOfOneCurrencyAndLeavesTheOthersOut) {
    // The expected feed ids and recurring revenue prove that the losing currency is dropped from
    // those figures too, not just from the total.
    struct Row {
        const char* name;
        std::vector<AccountState> states;
        std::string currency;
        double today;
        std::vector<std::string> feed;
        std::optional<double> mrr;
    };
    const auto shop = [](const char* label, double total, std::string_view code, double today, const char* event,
                         double mrr) {
        // The recurring revenue goes in after withToday, which has just created a fresh pulse for
        // it to sit in.
        SpendSummary summary = withToday(moneySummary(total, code), today);
        summary.pulse->mrr = mrr;
        summary = withFeed(summary, {activity(event, "2026-04-01T10:00:00Z", code)});
        return accountState(LedgerSide::revenue, label, summary);
    };
    // Worked totals: in the second row USD reaches 400 + 600 = 1000 and beats 900 EUR, so today is
    // 40 + 60 and recurring revenue 100 + 50. In the third row "usd" at 300 and "USD" at 200 stay
    // two currencies, unlike in PortfolioSummary, and the lower-case one wins alone. In the last
    // row 500 meets 500 and the account listed first decides, so reordering accounts can change
    // the currency shown.
    const std::vector<Row> table = {
        {"the larger window total wins",
         {shop("US", 400, "USD", 40, "us_1", 100), shop("EU", 900, "EUR", 90, "eu_1", 300)},
         "EUR",
         90,
         {"stripe:eu_1"},
         300},
        {"totals add up per currency before choosing",
         {shop("US", 400, "USD", 40, "us_1", 100), shop("EU", 900, "EUR", 90, "eu_1", 300),
          shop("US 2", 600, "USD", 60, "us_2", 50)},
         "USD",
         100,
         {"stripe:us_1", "stripe:us_2"},
         150},
        {"codes are compared as stored",
         {shop("Lower", 300, "usd", 30, "lo_1", 10), shop("Upper", 200, "USD", 20, "up_1", 20)},
         "usd",
         30,
         {"stripe:lo_1"},
         10},
        {"an equal total keeps the first currency met",
         {shop("GB", 500, "GBP", 5, "gb_1", 1), shop("EU", 500, "EUR", 6, "eu_1", 2)},
         "GBP",
         5,
         {"stripe:gb_1"},
         1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const RevenueBoard result = board(row.states);
        EXPECT_EQ(result.currency, row.currency);
        EXPECT_EQ(result.today, row.today);
        EXPECT_EQ(result.mrr, row.mrr);
        std::vector<std::string> ids;
        for (const RevenueBoard::Entry& entry : result.feed) {
            ids.push_back(entry.id());
        }
        EXPECT_EQ(ids, row.feed);
    }
}

TEST(RevenueBoard, feedIsNewestFirstWithEqualTimesInAccountOrder) {
    // The provider is set to gumroad so that its ids differ from the other account's stripe ids.
    // Passing it means spelling out the flag before it as well.
    AccountState first = accountState(
        LedgerSide::revenue, "Store",
        withFeed(moneySummary(1, "USD"),
                 {
                     activity("a_old", "2026-03-01T08:00:00Z"),
                     activity("a_tie1", "2026-04-01T09:00:00Z"),
                     activity("a_tie2", "2026-04-01T09:00:00Z"),
                     // Outside the window and in another currency: the feed takes it as the provider gave it.
                     activity("a_eur", "2025-12-24T09:00:00Z", "EUR"),
                 }),
        true, ProviderID::gumroad);
    // A distinct accent colour makes it possible to check below that the entry takes its colour
    // from the account's descriptor.
    first.descriptor.accentHex = 0xFF90E8;
    // This account reuses the id a_tie1 on purpose. Only the provider prefix keeps the two entries
    // apart.
    AccountState second = accountState(LedgerSide::revenue, "Shop",
                                       withFeed(moneySummary(1, "USD"), {
                                                                            activity("b_tie", "2026-04-01T09:00:00Z"),
                                                                            activity("b_new", "2026-04-01T11:00:00Z"),
                                                                            activity("a_tie1", "2026-03-02T00:00:00Z"),
                                                                        }));
    // Both accounts are in USD, so both feeds are merged.
    const RevenueBoard result = board({first, second});
    std::vector<std::string> ids;
    for (const RevenueBoard::Entry& entry : result.feed) {
        ids.push_back(entry.id());
    }
    // Three entries share 09:00 on 1 April. They keep the order of the accounts and, within an
    // account, the order given: a_tie1, a_tie2, then b_tie. A sort that did not preserve the order
    // of equals could swap them between runs or libraries. The entries of 2 March, 1 March and 24
    // December all lie before the window starts and are still listed.
    EXPECT_EQ(ids, (std::vector<std::string>{"stripe:b_new", "gumroad:a_tie1", "gumroad:a_tie2", "stripe:b_tie",
                                             "stripe:a_tie1", "gumroad:a_old", "gumroad:a_eur"}));
    // Entry 1 is gumroad:a_tie1. It carries its account's label, provider and colour, and the
    // activity itself is unchanged from the snapshot, where it is also at index 1.
    EXPECT_EQ(result.feed[1].account, "Store");
    EXPECT_EQ(result.feed[1].providerID, "gumroad");
    EXPECT_EQ(result.feed[1].accentHex, 0xFF90E8u);
    EXPECT_EQ(result.feed[1].activity, first.snapshot->spendSummary->recent->at(1));
    EXPECT_TRUE(result.hasFeed());
}

TEST(RevenueBoard, hourlyFiguresComeOnlyFromCompleteDaysOfHours) {
    // The value today covers all accounts that report it, while comparable counts just those with
    // a full series. Keeping them apart stops an account without hours from distorting the change
    // against yesterday.
    struct Row {
        const char* name;
        std::vector<SpendSummary> summaries;
        double today;
        std::optional<double> firstHour;
        double comparable;
        std::optional<double> yesterday;
        std::optional<double> change;
    };
    // The change is (comparable - yesterday) / yesterday: (100 - 80) / 80 = 0.25, and (60 - 50) /
    // 50 = 0.2 once the 23-hour account is set aside with its 40 and its 9. If one full series
    // lacks yesterday's figure, the sum for yesterday is dropped as a whole, since a partial one
    // would make growth look larger. A yesterday of 0 is kept as a figure but gives no change, as
    // there is nothing to divide by.
    const std::vector<Row> table = {
        {"two complete series",
         {withToday(moneySummary(1, "USD"), 60, hours(2.5), 40), withToday(moneySummary(1, "USD"), 40, hours(1), 40)},
         100,
         3.5,
         100,
         80,
         0.25},
        {"a 23-hour series counts only in today",
         {withToday(moneySummary(1, "USD"), 60, hours(2.5), 50),
          withToday(moneySummary(1, "USD"), 40, hours(1, 23), 9)},
         100,
         2.5,
         60,
         50,
         0.2},
        {"one series without yesterday",
         {withToday(moneySummary(1, "USD"), 60, hours(2.5), 40), withToday(moneySummary(1, "USD"), 40, hours(1))},
         100,
         3.5,
         100,
         std::nullopt,
         std::nullopt},
        {"nothing yesterday", {withToday(moneySummary(1, "USD"), 60, hours(2.5), 0)}, 60, 2.5, 60, 0, std::nullopt},
        {"no series at all", {withToday(moneySummary(1, "USD"), 60)}, 60, std::nullopt, 0, std::nullopt, std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::vector<AccountState> states;
        for (const SpendSummary& summary : row.summaries) {
            states.push_back(accountState(LedgerSide::revenue, "Shop", summary));
        }
        // A summary that does not report today adds nothing to today's takings.
        SpendSummary silent = moneySummary(1, "USD");
        // The flag reportsToday is left alone here, so this 1000 must not reach the result; the
        // first row would otherwise give 1100.
        silent.todayValue = 1000;
        states.push_back(accountState(LedgerSide::revenue, "Quiet", silent));

        const RevenueBoard result = board(states);
        EXPECT_EQ(result.today, row.today);
        // Stops the test on a mismatch, because the expected hour is dereferenced just below.
        ASSERT_EQ(result.hourly.has_value(), row.firstHour.has_value());
        if (result.hourly) {
            // The size is asserted before the first and last hours are read.
            ASSERT_EQ(result.hourly->size(), 24u);
            EXPECT_EQ(result.hourly->front(), *row.firstHour);
            EXPECT_EQ(result.hourly->back(), *row.firstHour);
        }
        // Comparable takings come from the reported values for today, not from adding up the
        // hours: in the first row the hours make 60 + 24 = 84, yet 100 is expected.
        EXPECT_EQ(result.comparableToday, row.comparable);
        EXPECT_EQ(result.sameTimeYesterday, row.yesterday);
        EXPECT_EQ(result.change(), row.change);
    }
}

TEST(RevenueBoard, recurringRevenueFromThePulseElseTheMetrics) {
    // Feeds the row where the count is not a number. Turning such a value, or 1e300, into an
    // integer is undefined in C++, so the board has to reject it before converting.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        std::optional<RevenuePulse> pulse;
        std::vector<SpendMetric> metrics;
        std::optional<double> mrr;
        std::optional<int64_t> subscriptions;
    };
    // In the first row the pulse exists but is empty, so each figure is looked up in the metrics:
    // monthly_recurring_revenue is taken ahead of mrr, giving 1200 and not 5, and 41.9
    // subscriptions are cut to 41. When the pulse has both figures the metrics are not added to
    // them. A reported 0 is kept apart from no report.
    const std::vector<Row> table = {
        {"a pulse without figures falls back to the metrics",
         RevenuePulse{},
         {metric("monthly_recurring_revenue", 1200), metric("mrr", 5), metric("active_subscriptions", 41.9)},
         1200,
         41},
        {"the pulse wins",
         RevenuePulse{900.0, 12, std::nullopt, std::nullopt},
         {metric("mrr", 5), metric("active_subscriptions", 3)},
         900,
         12},
        {"zero is a figure", std::nullopt, {metric("mrr", 0), metric("active_subscriptions", 0)}, 0, 0},
        {"a count that is not a number is none",
         std::nullopt,
         {metric("active_subscriptions", nan)},
         std::nullopt,
         std::nullopt},
        {"a count beyond any integer is none",
         std::nullopt,
         {metric("active_subscriptions", 1e300)},
         std::nullopt,
         std::nullopt},
        {"nothing reported", std::nullopt, {metric("orders", 7)}, std::nullopt, std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        SpendSummary summary = withMetrics(moneySummary(1, "USD"), row.metrics);
        // Assigns the row's pulse even when it is empty, so that the metrics are the sole source
        // in those rows.
        summary.pulse = row.pulse;
        const RevenueBoard result = board({accountState(LedgerSide::revenue, "Shop", summary)});
        EXPECT_EQ(result.mrr, row.mrr);
        // hasMRR follows whether a figure exists, not its size, so it is true for a reported 0.
        EXPECT_EQ(result.hasMRR(), row.mrr.has_value());
        EXPECT_EQ(result.activeSubscriptions, row.subscriptions);
    }

    // Counts add across accounts and saturate instead of overflowing.
    const auto counted = [](int64_t count) {
        SpendSummary summary = moneySummary(1, "USD");
        summary.pulse = RevenuePulse{std::nullopt, count, std::nullopt, std::nullopt};
        return accountState(LedgerSide::revenue, "Shop", summary);
    };
    EXPECT_EQ(board({counted(40), counted(2)}).activeSubscriptions, 42);
    // The largest 64-bit count plus 5 stays at the largest count. Plain signed addition would be
    // undefined here and could turn negative.
    EXPECT_EQ(board({counted(std::numeric_limits<int64_t>::max()), counted(5)}).activeSubscriptions,
              std::numeric_limits<int64_t>::max());
}

TEST(RevenueBoard, newAndChurnedRecurringRevenueCoverTheWindow) {
    // Thirty days of per-day figures: the window keeps days 2 to 31 of 31.
    std::vector<DailySpend> daily;
    // Day 0 is placed one day before the window starts, on 2 March, so narrowing has one day to
    // drop. Each day carries its own new and churned amounts under the same names as the summary's
    // metrics.
    for (int day = 0; day < 31; ++day) {
        daily.push_back(DailySpend{test::dayStart(calendar, window.start, day - 1), 1, 0,
                                   std::map<std::string, double>{{"new_mrr", 10}, {"churned_mrr", 1}}});
    }
    // The metrics hold the totals of all 31 days, 310 and 31. A board that read them directly
    // would miss the expected 300 and 30.
    SpendSummary covering =
        withMetrics(moneySummary(31, "USD", 31), {metric("new_mrr", 310), metric("churned_mrr", 31)});
    // The daily figures make narrowing possible; the rows without them fall back to their metrics
    // as they stand.
    covering.daily = daily;
    struct Row {
        const char* name;
        std::vector<SpendSummary> summaries;
        std::optional<double> won;
        std::optional<double> lost;
        std::optional<double> net;
    };
    // Net is new less churned, 300 - 30 = 270. An account that reports new revenue without churn
    // counts as 0 churn. One that reports churn without new revenue is skipped, so its 70 does not
    // reduce the other account's 100, and on its own it leaves all three figures absent instead of
    // showing a loss.
    const std::vector<Row> table = {
        {"narrowed to the window", {covering}, 300, 30, 270},
        {"a series that cannot cover the window counts whole",
         {withMetrics(moneySummary(1, "USD"), {metric("new_mrr", 500), metric("churned_mrr", 80)})},
         500,
         80,
         420},
        {"no churn reported", {withMetrics(moneySummary(1, "USD"), {metric("new_mrr", 500)})}, 500, 0, 500},
        {"churn without new revenue adds to neither",
         {withMetrics(moneySummary(1, "USD"), {metric("new_mrr", 100)}),
          withMetrics(moneySummary(1, "USD"), {metric("churned_mrr", 70)})},
         100,
         0,
         100},
        {"churn alone",
         {withMetrics(moneySummary(1, "USD"), {metric("churned_mrr", 70)})},
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::vector<AccountState> states;
        for (const SpendSummary& summary : row.summaries) {
            states.push_back(accountState(LedgerSide::revenue, "Shop", summary));
        }
        const RevenueBoard result = board(states);
        EXPECT_EQ(result.newMRR, row.won);
        EXPECT_EQ(result.churnedMRR, row.lost);
        EXPECT_EQ(result.netNewMRR(), row.net);
    }
}

TEST(RevenueBoard, windowTotalsOfCoveringSeriesDecideTheCurrency) {
    // The covering series earns 30 in the window though it reported 1,000 over its own longer span;
    // the other account cannot be narrowed and counts whole.
    std::vector<DailySpend> daily;
    // Days 0 to 9 fall before the window and hold 97 each, 970 in all; days 10 to 39 fill it with
    // 1 each. Together they make the 1000 the summary reports.
    for (int day = 0; day < 40; ++day) {
        daily.push_back(DailySpend{test::dayStart(calendar, window.start, day - 10), day < 10 ? 97.0 : 1.0, 0, {}});
    }
    SpendSummary covering = moneySummary(1000, "USD", 40);
    covering.daily = daily;
    // By reported totals USD would win with 1000 against 31. Inside the window it has 30, so EUR
    // leads by one.
    const RevenueBoard result = board({accountState(LedgerSide::revenue, "US", covering),
                                       accountState(LedgerSide::revenue, "EU", moneySummary(31, "EUR"))});
    EXPECT_EQ(result.currency, "EUR");
}

} // namespace
} // namespace tw
