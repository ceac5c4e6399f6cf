// The widget kit's rules: which figure an account shows and how it is named and worded, accent
// colours, click links, the ledger's money lines, balance rows, the status and today lines, and the
// geometry of bars, meters and the trend scale.
#include "Support/Widget/Figure.hpp"
#include "Support/Widget/WidgetKind.hpp"
#include "Support/Widget/WidgetRules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tw {
namespace {

using Account = WidgetSnapshot::Account;
using Status = WidgetSnapshot::Account::Status;

// The total is the part each test varies. The fixed 12 for today, together with reportsToday, is
// what the today line test later reads as "$12.00 today".
SpendSummary window(double total, std::optional<std::vector<SpendMetric>> metrics = std::nullopt) {
    SpendSummary s;
    s.currencyCode = "USD";
    s.windowValue = total;
    s.todayValue = 12;
    s.reportsToday = true;
    s.metrics = std::move(metrics);
    return s;
}

Account account(LedgerSide side, std::optional<SpendSummary> win, std::optional<double> remaining,
                UsageUnit unit = UsageUnit::usd) {
    Account a;
    // Every account made here gets this same id, which the link test relies on. A test that puts
    // several accounts into one snapshot has to give them ids of their own, or a lookup by id
    // could not tell them apart.
    a.id = *UUID::fromString("0A000000-0000-4000-8000-0000000000AB");
    a.label = "Acct";
    a.ledgerSide = side;
    a.window = std::move(win);
    a.remaining = remaining;
    a.unit = unit;
    return a;
}

TEST(WidgetFigure, headlineCaptionAndTitleFollowTheSideAndTheBalance) {
    struct Case {
        const char* name;
        Account account;
        const char* headline;
        const char* caption;
        const char* title;
    };
    // Revenue shows its window total and falls back to the balance of 9 only without a window.
    // Cost and domains do the reverse: a balance of 38 wins over the 80 spent, and the caption
    // changes from "Spent" to "Left" with it. With neither figure the value is a dash. In the
    // amounts, 1234.5 loses its cents and rounds to $1,235, while 80 keeps them as $80.00.
    const std::vector<Case> cases{
        {"revenueWindow", account(LedgerSide::revenue, window(1234.5), 9), "$1,235", "Revenue · Last 7 days",
         "Revenue"},
        {"revenueNoWindow", account(LedgerSide::revenue, std::nullopt, 9), "$9.00", "Revenue · Last 7 days", "Revenue"},
        {"nothing", account(LedgerSide::traffic, std::nullopt, std::nullopt), "\u2014", "Visitors · Last 7 days",
         "Visitors"},
        {"costWithBalance", account(LedgerSide::cost, window(80), 38), "$38.00", "Left", "Spend"},
        {"costSpendOnly", account(LedgerSide::cost, window(80), std::nullopt), "$80.00", "Spent · Last 7 days",
         "Spend"},
        {"credits", account(LedgerSide::domains, std::nullopt, 12, UsageUnit::credits), "12 cr", "Left", "Spend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Figure::headline(c.account), c.headline);
        // No metric means the headline, so both calls must agree for every case.
        EXPECT_EQ(Figure::value(c.account, std::nullopt), c.headline);
        EXPECT_EQ(Figure::headlineCaption(c.account, "Last 7 days"), c.caption);
        // The title follows the side alone here: a cost account stays "Spend" even when its
        // headline shows the balance.
        EXPECT_EQ(Figure::title(c.account, std::nullopt), c.title);
    }
}

TEST(WidgetFigure, metricsAreWordedByTheirKindAndMissingOnesShowADash) {
    const Account a = account(
        LedgerSide::revenue,
        window(100, std::vector<SpendMetric>{{"orders", "Orders", 1200, SpendMetric::Kind::count, std::nullopt},
                                             {"rate", "Conversion", 0.25, SpendMetric::Kind::percent, std::nullopt}}),
        std::nullopt);
    // Counts get a thousands separator and no currency sign, although the window itself is in USD.
    EXPECT_EQ(Figure::value(a, "orders"), "1,200");
    EXPECT_EQ(Figure::title(a, "orders"), "Orders");
    // A percent metric is stored as a fraction, so 0.25 is worded as 25%.
    EXPECT_EQ(Figure::value(a, "rate"), "25%");
    EXPECT_EQ(Figure::value(a, "refunds"), "\u2014");
    // A metric the window lacks has no stored title, so its id stands in; the same happens below
    // for an account with no window at all.
    EXPECT_EQ(Figure::title(a, "refunds"), "refunds");
    EXPECT_EQ(Figure::title(account(LedgerSide::cost, std::nullopt, 1), "orders"), "orders");
}

TEST(WidgetFigure, dailyOfAMetricIsItsMagnitudeAndZeroWhereADayLacksIt) {
    Account a = account(LedgerSide::revenue, window(1), std::nullopt);
    // The three days cover the three ways a metric can be found or missing: present with a
    // negative value, absent from a map that holds another metric, and no map at all.
    a.history = {{Date{0}, 100, 3, std::map<std::string, double>{{"refunds", -5}}},
                 {Date{86400}, 200, 0, std::map<std::string, double>{{"orders", 2}}},
                 {Date{172800}, 300, 0, std::nullopt}};
    const auto refunds = Figure::daily(a, "refunds");
    ASSERT_EQ(refunds.size(), 3u);
    // The stored -5 comes back as 5. The day's own value of 100 plays no part once a metric is
    // asked for.
    EXPECT_EQ(refunds[0].value, 5);
    EXPECT_EQ(refunds[1].value, 0);
    EXPECT_EQ(refunds[2].value, 0);
    EXPECT_EQ(refunds[1].day, Date{86400});
    // The first day was stored with 3 tokens; a metric's series carries neither tokens nor the
    // metrics map over.
    EXPECT_EQ(refunds[0].tokens, 0);
    EXPECT_FALSE(refunds[0].metrics);
    // Without a metric the history is returned unchanged, tokens and metrics included.
    EXPECT_EQ(Figure::daily(a, std::nullopt), a.history);
}

TEST(WidgetRules, accentFallsBackToTextColourForDarkAccents) {
    // An empty result tells the caller to use the text colour. Black and a very dark grey both
    // fall under that rule.
    EXPECT_FALSE(WidgetRules::accent(0x000000));
    EXPECT_FALSE(WidgetRules::accent(0x202020));
    const auto green = WidgetRules::accent(0x5A863E);
    ASSERT_TRUE(green);
    // Each channel is its byte divided by 255: 0x5A is 90 and gives 0.353, 0x86 is 134 and gives
    // 0.525, 0x3E is 62 and gives 0.243.
    EXPECT_NEAR(green->red, 0.353, 0.001);
    EXPECT_NEAR(green->green, 0.525, 0.001);
    EXPECT_NEAR(green->blue, 0.243, 0.001);
    // Bits above the low 24 are not part of the colour.
    EXPECT_EQ(WidgetRules::accent(0xFF5A863E), green);
}

TEST(WidgetRules, linksOpenTheAppOrTheAccount) {
    EXPECT_EQ(WidgetRules::deepLink(std::nullopt), "tallywick://open");
    EXPECT_EQ(WidgetRules::deepLink(account(LedgerSide::cost, std::nullopt, 1)),
              "tallywick://account/0A000000-0000-4000-8000-0000000000AB");
}

TEST(WidgetRules, chosenAccountFallsBackToTheDefaultAndDropsItsMetric) {
    Account shop = account(LedgerSide::revenue, window(10), std::nullopt);
    shop.label = "Shop";
    Account models = account(LedgerSide::cost, window(5), 3);
    // The helper gave both accounts one id; without a new one here the choice of Models could not
    // be told from Shop.
    models.id = *UUID::fromString("0B000000-0000-4000-8000-000000000001");
    models.label = "Models";
    const WidgetSnapshot snapshot(1, Date{}, "Last 7 days", 7, {shop, models});

    const SnapshotEntry chosen{Date{}, snapshot, {models.id, "orders", std::nullopt}};
    EXPECT_EQ(WidgetRules::chosenAccount(chosen)->label, "Models");
    EXPECT_EQ(WidgetRules::chosenMetric(chosen, models), "orders");

    // This id is in no account of the snapshot, as when the chosen account has been removed since.
    // Shop is shown instead, being the revenue account with a window, and "orders" is dropped
    // because it was chosen for another account.
    const SnapshotEntry gone{
        Date{}, snapshot, {*UUID::fromString("0C000000-0000-4000-8000-000000000001"), "orders", {}}};
    const auto shown = WidgetRules::chosenAccount(gone);
    EXPECT_EQ(shown->label, "Shop");
    EXPECT_FALSE(WidgetRules::chosenMetric(gone, *shown));
    // With no accounts there is no default to fall back to, so the result is empty and callers
    // must check it before use.
    EXPECT_FALSE(WidgetRules::chosenAccount({Date{}, WidgetSnapshot(1, Date{}, "", 1, {}), {}}));
}

TEST(WidgetRules, ledgerLinesShowTheTwoLargestCurrencies) {
    struct Case {
        std::map<std::string, double> amounts;
        const char* line;
    };
    // Size is judged without the sign: among 10, -300 and 50 the order is EUR, GBP, USD, so USD is
    // cut although it is larger than EUR as a signed number. The minus sign is written before the
    // currency symbol, and an empty map gives a dash.
    for (const Case& c : {Case{{}, "\u2014"}, Case{{{"USD", 1234.5}, {"EUR", 80}}, "$1,235 · €80.00"},
                          Case{{{"USD", 10}, {"EUR", -300}, {"GBP", 50}}, "-€300 · £50.00"}}) {
        EXPECT_EQ(WidgetRules::ledgerLine(c.amounts), c.line);
    }
}

TEST(WidgetRules, ledgerTitleAndChart) {
    const WidgetSnapshot snapshot(1, Date{}, "Last 30 days", 30, {});
    // The window's title is the default heading; a selected tag replaces it.
    EXPECT_EQ(WidgetRules::ledgerTitle({Date{}, snapshot, {}}), "Last 30 days");
    EXPECT_EQ(WidgetRules::ledgerTitle({Date{}, snapshot, {std::nullopt, std::nullopt, "studio"}}), "studio");
    WidgetSnapshot::Ledger ledger;
    ledger.dailyIn = {{Date{}, 1, 0, {}}};
    ledger.dailyOut = {{Date{}, 1, 0, {}}};
    // One day on each side is not enough for a chart. Days are not added up across the sides: a
    // second day on either one, here the outgoing side, is what turns the chart on.
    EXPECT_FALSE(WidgetRules::ledgerShowsChart(ledger));
    ledger.dailyOut.push_back({Date{86400}, 2, 0, {}});
    EXPECT_TRUE(WidgetRules::ledgerShowsChart(ledger));
}

TEST(WidgetRules, balanceRowsFitTheFamilyAndWordTheirAmount) {
    std::vector<Account> accounts;
    for (int i = 0; i < 10; ++i) {
        Account a = account(LedgerSide::cost, std::nullopt, std::nullopt);
        // Replaces the helper's fixed id so that the ten rows are distinct accounts.
        a.id = UUID();
        // Gives shares of 0, 10, and so on up to 90 in rising order, so the expected first row of
        // 90 proves that the rows are sorted before they are cut to the family's limit.
        a.usedPercent = i * 10;
        accounts.push_back(a);
    }
    const WidgetSnapshot snapshot(1, Date{}, "", 1, accounts);
    EXPECT_EQ(WidgetRules::balanceRows(snapshot, WidgetFamily::medium).size(), 3u);
    const auto large = WidgetRules::balanceRows(snapshot, WidgetFamily::large);
    ASSERT_EQ(large.size(), 7u);
    EXPECT_EQ(large.front().usedPercent, 90);

    struct Case {
        std::optional<double> remaining;
        std::optional<double> used;
        UsageUnit unit;
        const char* text;
    };
    // Far beyond the range of any built-in integer type, so the percentage has to be limited
    // before it is converted to a whole number.
    const double huge = 1e300;
    // A remaining amount wins over the used share, as in the first case with both 38 and 62.
    // Shares are rounded to whole percents: 62.5 gives 63, and -0.4 gives a plain 0 without a
    // minus sign. The huge value stops at 1000000000, and infinity is shown as a dash.
    for (const Case& c :
         {Case{38, 62, UsageUnit::usd, "$38.00 left"}, Case{12, std::nullopt, UsageUnit::credits, "12 cr left"},
          Case{std::nullopt, 62.5, UsageUnit::usd, "63% used"}, Case{std::nullopt, -0.4, UsageUnit::usd, "0% used"},
          Case{std::nullopt, huge, UsageUnit::usd, "1000000000% used"},
          Case{std::nullopt, std::numeric_limits<double>::infinity(), UsageUnit::usd, "\u2014 used"}}) {
        Account a = account(LedgerSide::cost, std::nullopt, c.remaining, c.unit);
        a.usedPercent = c.used;
        EXPECT_EQ(WidgetRules::balanceAmount(a), c.text);
    }
}

TEST(WidgetRules, statusAndTodayLines) {
    const Account a = account(LedgerSide::revenue, window(100), std::nullopt);
    struct Case {
        Status status;
        std::optional<Date> fetchedAt;
        std::optional<std::string> line;
    };
    // The fetch time matters for the wording only when the status reports a problem with
    // refreshing. An account that needs the user says so even if it was never read, so that check
    // comes before the one for a missing fetch time.
    const std::vector<Case> cases{
        {Status::ok, Date{100.0}, std::nullopt},
        {Status::needsAction, std::nullopt, "Needs attention in Tallywick"},
        {Status::stale, Date{100.0}, "Not refreshed recently"},
        {Status::error, Date{100.0}, "Not refreshed recently"},
        // Never read: the tile cannot have been refreshed "recently" or otherwise.
        {Status::error, std::nullopt, "Not refreshed yet"},
    };
    for (const Case& c : cases) {
        Account tile = a;
        tile.status = c.status;
        tile.fetchedAt = c.fetchedAt;
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(WidgetRules::statusLine(tile), c.line);
    }

    // The line needs a medium or large family, a window longer than one day and a summary that
    // reports today. Each of the checks after this one takes away exactly one of those conditions.
    EXPECT_EQ(WidgetRules::todayLine(a, 7, WidgetFamily::medium), "$12.00 today");
    EXPECT_FALSE(WidgetRules::todayLine(a, 7, WidgetFamily::small));
    EXPECT_FALSE(WidgetRules::todayLine(a, 1, WidgetFamily::large));
    Account quiet = a;
    // The copy has a window of its own, so changing it leaves the shared account as it was.
    quiet.window->reportsToday = false;
    EXPECT_FALSE(WidgetRules::todayLine(quiet, 7, WidgetFamily::large));
}

TEST(WidgetRules, dayBarsScaleToTheLargestMagnitude) {
    using Bar = WidgetRules::Bar;
    // The first number of a bar is its length and the second its strength: the last bar gets 1.0
    // and the earlier ones 0.45. Three zeros leave nothing to scale by, and each bar then gets the
    // minimum length of 2.
    EXPECT_EQ(WidgetRules::dayBars({0, 0, 0}, 40), (std::vector<Bar>{{2, 0.45}, {2, 0.45}, {2, 1.0}}));
    // The largest magnitude takes the full 40, so 1 out of 10 becomes 4. In the next check -20
    // sets the scale with its magnitude, and 10 becomes half of 40.
    EXPECT_EQ(WidgetRules::dayBars({1, 10}, 40), (std::vector<Bar>{{4, 0.45}, {40, 1.0}}));
    EXPECT_EQ(WidgetRules::dayBars({-20, 10}, 40), (std::vector<Bar>{{40, 0.45}, {20, 1.0}}));
    EXPECT_TRUE(WidgetRules::dayBars({}, 40).empty());

    std::vector<DailySpend> month;
    for (int i = 0; i < 30; ++i) {
        month.push_back({Date{i * 86400.0}, static_cast<double>(i), 0, {}});
    }
    const auto last = WidgetRules::lastDays(month, 21);
    ASSERT_EQ(last.size(), 21u);
    // The values run from 0 to 29, so the newest 21 are 9 to 29, still oldest first. A month
    // shorter than the limit is returned whole.
    EXPECT_EQ(last.front(), 9);
    EXPECT_EQ(WidgetRules::lastDays({month[0]}, 21).size(), 1u);
}

TEST(WidgetRules, meterFillAndColour) {
    struct Case {
        double percent;
        double fill;
        bool red;
    };
    // The fill is the share of the width, held between 3 and the full width: 0 and -10 both give
    // 3, and 150 gives 100. The meter turns red at 90 itself, not at 89.9. NaN must end up at the
    // minimum and not red, which plain comparisons do not promise by themselves.
    for (const Case& c : {Case{0, 3, false}, Case{50, 50, false}, Case{89.9, 89.9, false}, Case{90, 90, true},
                          Case{150, 100, true}, Case{-10, 3, false}, Case{std::nan(""), 3, false}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_NEAR(WidgetRules::meterFill(c.percent, 100), c.fill, 1e-9);
        EXPECT_EQ(WidgetRules::meterIsRed(c.percent), c.red);
    }
}

TEST(WidgetRules, trendScaleKeepsZeroInViewAndAveragesTheValues) {
    // The upper end never drops to the lower one: for all zeros it is 0.0001, so a chart that
    // divides by the range does not divide by zero.
    EXPECT_EQ(WidgetRules::trendScale({0, 0}), (std::pair<double, double>{0, 0.0001}));
    // The lower end is pulled down to 0 although the smallest value is 3; a negative smallest
    // value, as in the next check, stays as it is.
    EXPECT_EQ(WidgetRules::trendScale({3, 9}), (std::pair<double, double>{0, 9}));
    EXPECT_EQ(WidgetRules::trendScale({-4, 2}), (std::pair<double, double>{-4, 2}));
    // The sum of 12 over four values gives 3.
    EXPECT_DOUBLE_EQ(WidgetRules::average({1, 2, 3, 6}), 3);
}

TEST(WidgetKinds, declareTheFiveKindsWithTheirSizes) {
    using F = WidgetFamily;
    struct Case {
        const char* kind;
        const char* name;
        WidgetConfiguration configuration;
        std::vector<F> families;
    };
    // The order of the rows counts, since the kinds are compared by position.
    const std::vector<Case> expected{
        {"TallywickLedger", "Ledger", WidgetConfiguration::tag, {F::small, F::medium}},
        {"TallywickAccount", "Account", WidgetConfiguration::account, {F::small, F::medium, F::large}},
        {"TallywickTrend", "Trend", WidgetConfiguration::figure, {F::medium, F::large}},
        {"TallywickMetric", "Metric", WidgetConfiguration::figure, {F::small}},
        {"TallywickBalances", "Balances", WidgetConfiguration::none, {F::medium, F::large}},
    };
    const auto& kinds = WidgetKind::all();
    // Stops the test on a different count, because the loop indexes both lists with the same
    // number.
    ASSERT_EQ(kinds.size(), expected.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i].kind, expected[i].kind);
        EXPECT_EQ(kinds[i].displayName, expected[i].name);
        EXPECT_EQ(kinds[i].configuration, expected[i].configuration);
        EXPECT_EQ(kinds[i].families, expected[i].families);
        // Every kind string must lead back to the id of its own kind; two kinds sharing a string
        // would fail here.
        EXPECT_EQ(WidgetKind::fromKindString(kinds[i].kind), kinds[i].id);
    }
    EXPECT_EQ(WidgetKind::of(WidgetKind::Id::trend).description,
              "Any figure charted by day: revenue, orders, refunds.");
    // The kind string has to match as a whole; a known one with an extra letter is not accepted.
    EXPECT_FALSE(WidgetKind::fromKindString("TallywickLedgerX"));
    EXPECT_EQ(WidgetKind::familyFromName("large"), F::large);
    EXPECT_FALSE(WidgetKind::familyFromName("extraLarge"));
}

} // namespace
} // namespace tw
