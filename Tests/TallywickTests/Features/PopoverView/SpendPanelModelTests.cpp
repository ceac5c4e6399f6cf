// The spend panel's cells by side and by what a summary reports, the charted series with its unit
// and label, the breakdown's toggles, tooltips and dividers, and the footnote; the text tables run
// again under a comma-decimal locale.
#include "Features/PopoverView/SpendPanelModel.hpp"

#include "Support/Catalogue/SampleData.hpp"
#include "Support/CommaLocale.hpp"
#include "TallywickTests/Features/PopoverView/CardFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tw {
namespace {

using Cell = SpendPanelModel::Cell;
using test::summaryOver;
using test::utcCalendar;

// Supplies defaults so that a test states just what it varies: the cost side and no charted
// metric. The calendar is passed in on each call, so which entries share a day is settled by
// `utcCalendar()` and not by the machine's time zone.
SpendPanelModel modelOf(const SpendSummary& spend, LedgerSide side = LedgerSide::cost,
                        std::optional<std::string> charted = std::nullopt) {
    return SpendPanelModel::make(spend, side, charted, utcCalendar());
}

// Works on its own copy, so the caller's summary stays as it was. `reportsToday` is overwritten
// here, so it has to agree with the flag given to `summaryOver`; the table row with today left out
// passes false to both. The counts are picked to show shortening: 12000 reads "12k" and 1500000
// reads "1.5M".
SpendSummary withTokens(SpendSummary spend, bool reportsToday) {
    spend.reportsTokens = true;
    spend.reportsToday = reportsToday;
    spend.todayTokens = 12000;
    spend.windowTokens = 1500000;
    return spend;
}

// Orders (a count), refunds (money, negative per day), a ratio of the two and one no day carries.
SpendSummary withMetrics(SpendSummary spend) {
    // The window figures agree with the daily ones set below: 12 orders are 5 + 7, and the -30 of
    // refunds falls on one day. The ratio lists the ids of its two parts in the last field. The
    // order of the list matters, since the breakdown test addresses the rows by index.
    spend.metrics = std::vector<SpendMetric>{
        {"orders", "Orders", 12, SpendMetric::Kind::count, std::nullopt},
        {"refunds", "Refunds", -30, SpendMetric::Kind::money, std::nullopt},
        {"rate", "Refund rate", 0.25, SpendMetric::Kind::percent, std::vector<std::string>{"refunds", "orders"}},
        {"mrr", "MRR", 900, SpendMetric::Kind::money, std::nullopt},
    };
    // Only the first two days get orders. A one-day summary therefore carries just the 5, and a
    // third day gets no metrics from this loop.
    const double orders[] = {5, 7};
    for (size_t i = 0; i < spend.daily.size() && i < 2; ++i) {
        spend.daily[i].metrics = std::map<std::string, double>{{"orders", orders[i]}};
    }
    // The loop above has to run first: it fills the optional map of the second day, which is
    // dereferenced here. The first day is left without refunds on purpose, as the chart test
    // expects a 0 there.
    if (spend.daily.size() >= 2) {
        (*spend.daily[1].metrics)["refunds"] = -30;
    }
    return spend;
}

// A plain function and not a test, so that the same table can run both in the default locale and
// under a comma-decimal one. It must return void for the ASSERT macros to compile. A failed ASSERT
// leaves this function only; the caller still goes on to the next check.
void checkCells() {
    // Each case lists the expected cells row by row. One day without tokens gives a single cell,
    // since today and the total would be the same figure. With tokens, the second row shows token
    // counts instead of the daily figures. For the week, 1 to 7 add up to $28.00, a seventh of
    // that is $4.00 per day, and the last and largest day is $7.00.
    const struct {
        const char* name;
        SpendSummary spend;
        LedgerSide side;
        std::vector<std::vector<Cell>> rows;
    } table[] = {
        {"one day, cost", summaryOver({12.5}), LedgerSide::cost, {{{"Spent", "$12.50", true}}}},
        {"one day, revenue", summaryOver({12.5}), LedgerSide::revenue, {{{"Revenue", "$12.50", true}}}},
        {"one day, traffic", summaryOver({12.5}), LedgerSide::traffic, {{{"Visitors", "$12.50", true}}}},
        {"one day, domains", summaryOver({12.5}), LedgerSide::domains, {{{"Spent", "$12.50", true}}}},
        {"one day with tokens",
         withTokens(summaryOver({12.5}), true),
         LedgerSide::cost,
         {{{"Today", "$12.50", true}, {"1d total", "$12.50", true}},
          {{"Today's tokens", "12k", false}, {"1d tokens", "1.5M", false}}}},
        {"one day with tokens, today not reported",
         withTokens(summaryOver({12.5}, false), false),
         LedgerSide::cost,
         {{{"\x01", "$12.50", true}, {"1d total", "$12.50", true}}, {{"1d tokens", "1.5M", false}}}},
        {"a week of cost",
         summaryOver({1, 2, 3, 4, 5, 6, 7}),
         LedgerSide::cost,
         {{{"Today", "$7.00", true}, {"7d total", "$28.00", true}},
          {{"Per day", "$4.00", false}, {"Busiest day", "$7.00", false}}}},
        {"a week of revenue",
         summaryOver({1, 2, 3, 4, 5, 6, 7}),
         LedgerSide::revenue,
         {{{"Today", "$7.00", true}, {"7d in", "$28.00", true}},
          {{"Per day", "$4.00", false}, {"Best day", "$7.00", false}}}},
        {"today not reported, latest day named",
         summaryOver({1, 2, 3}, false),
         LedgerSide::cost,
         {{{"\x01", "$3.00", true}, {"3d total", "$6.00", true}},
          {{"Per day", "$2.00", false}, {"Busiest day", "$3.00", false}}}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        const SpendPanelModel model = modelOf(c.spend, c.side);
        // The sizes are asserted before any cell is indexed, so a missing row or cell ends the
        // check instead of reading past the end of the vector.
        ASSERT_EQ(model.cellRows.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r) {
            ASSERT_EQ(model.cellRows[r].size(), c.rows[r].size());
            for (size_t i = 0; i < c.rows[r].size(); ++i) {
                const Cell& expected = c.rows[r][i];
                const Cell& shown = model.cellRows[r][i];
                // "\x01" is a marker in the table for a label whose exact wording depends on the
                // user's date form. Only the label is loosened; value and emphasis are still
                // compared exactly below.
                if (expected.label == "\x01") {
                    // The reported day in the user's own date form: it names the 12th and is not "Today".
                    EXPECT_NE(shown.label, "Today");
                    EXPECT_NE(shown.label.find("12"), std::string::npos) << shown.label;
                } else {
                    EXPECT_EQ(shown.label, expected.label);
                }
                EXPECT_EQ(shown.value, expected.value);
                EXPECT_EQ(shown.emphasis, expected.emphasis);
            }
        }
    }
}

// Covers summaries that have window totals but no daily entries, where some cells can be worked
// out and others cannot.
void checkNotReported() {
    // Nothing in the series and today not reported: the figures a provider never gave say so.
    SpendSummary empty = summaryOver({}, false);
    // The window is set by hand because there are no days to derive it from. The average needs
    // only these two totals, 14 / 7 = $2.00, while today's figure and the busiest day need daily
    // entries and so read "not reported".
    empty.windowDays = 7;
    empty.windowValue = 14;
    const SpendPanelModel model = modelOf(empty);
    ASSERT_EQ(model.cellRows.size(), 2u);
    EXPECT_EQ(model.cellRows[0][0], (Cell{"Today", "not reported", true}));
    EXPECT_EQ(model.cellRows[1][0], (Cell{"Per day", "$2.00", false}));
    EXPECT_EQ(model.cellRows[1][1], (Cell{"Busiest day", "not reported", false}));
    EXPECT_EQ(modelOf(empty, LedgerSide::traffic).cellRows[1][1].label, "Best day");

    // With a window of zero days there is nothing to divide by, and the cell must read "$0" rather
    // than the text of a NaN or an infinity.
    SpendSummary noDays = empty;
    noDays.windowDays = 0;
    EXPECT_EQ(modelOf(noDays).cellRows[1][0].value, "$0");
}

// The two flags act independently: the estimate flag chooses the opening words and adds "Not a
// bill.", and the approximate flag appends its sentence last. All four combinations are listed, so
// the order of the sentences is fixed too.
void checkFootnotes() {
    const struct {
        bool estimate;
        bool approximate;
        std::string footnote;
    } table[] = {
        {false, false, "Reported by the billing API."},
        {false, true, "Reported by the billing API. Some rates matched by family."},
        {true, false, "Estimated from the billing API. Not a bill."},
        {true, true, "Estimated from the billing API. Not a bill. Some rates matched by family."},
    };
    for (const auto& c : table) {
        SpendSummary spend = summaryOver({1, 2});
        spend.isEstimate = c.estimate;
        spend.isApproximate = c.approximate;
        EXPECT_EQ(modelOf(spend).footnote, c.footnote);
    }
    SpendSummary spend = summaryOver({1, 2});
    // Without a top label the line is absent altogether, not an empty text.
    EXPECT_FALSE(modelOf(spend).topLabelLine);
    spend.topLabel = "gpt-5";
    EXPECT_EQ(modelOf(spend).topLabelLine, std::optional<std::string>("Top model: gpt-5"));
}

TEST(SpendPanelModel, cellsFollowTheSideAndWhatTheSummaryReports) {
    checkCells();
    checkNotReported();
    checkFootnotes();
}

// The expected strings are the same as in the default locale, so "$12.50" has to keep its point.
// Formatting that follows the process locale would give "12,50" and fail here.
TEST(SpendPanelModel, textsAreTheSameUnderACommaLocale) {
    // A machine may not have such a locale installed; the test is then skipped with the reason
    // instead of failing.
    if (auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    test::CommaLocale::run([] {
        checkCells();
        checkNotReported();
        checkFootnotes();
    });
}

TEST(SpendPanelModel, theLatestDayWinsAndTheFirstOfATie) {
    SpendSummary spend = summaryOver({4, 9, 6}, false);
    // The third entry is a later moment of the same day as the second-to-last one: no later day.
    spend.daily[2].day = spend.daily[1].day.addingTimeInterval(3600);
    // Entries are compared by calendar day, not by moment. Comparing moments would pick the 6, an
    // hour later than the 9; by day the two tie and the earlier entry is kept. The result is a
    // pointer, so `spend` stays a named local while it is read.
    const DailySpend* latest = SpendPanelModel::latestReportedDay(spend, utcCalendar());
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->value, 9);
    // The first cell follows the same rule when today is not reported.
    EXPECT_EQ(modelOf(spend).cellRows[0][0].value, "$9.00");
    EXPECT_EQ(SpendPanelModel::latestReportedDay(summaryOver({}), utcCalendar()), nullptr);
}

TEST(SpendPanelModel, chartNeedsTwoDaysAndFollowsTheChartedMetric) {
    EXPECT_FALSE(modelOf(summaryOver({5})).chart);

    // The currency is given in lower case to show that the chart carries it as "EUR". The unit
    // stays `usd` all the same: it marks the series as money, and the currency decides the sign in
    // the label.
    const SpendSummary spend = withMetrics(summaryOver({10, 40}, true, "eur"));
    const auto headline = modelOf(spend).chart;
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->daily, spend.daily);
    EXPECT_EQ(headline->unit, UsageUnit::usd);
    EXPECT_EQ(headline->currency, "EUR");
    EXPECT_EQ(headline->label, "\u20AC40.00");

    // A count metric is charted in requests.
    const auto orders = modelOf(spend, LedgerSide::revenue, "orders").chart;
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->unit, UsageUnit::requests);
    EXPECT_EQ(orders->label, "Orders \u00B7 peak 7");
    ASSERT_EQ(orders->daily.size(), 2u);
    EXPECT_EQ(orders->daily[0].value, 5);
    EXPECT_EQ(orders->daily[1].value, 7);
    // The charted days are rebuilt around the metric's value. They carry no tokens and no metrics
    // of their own, even though the source days hold a metrics map.
    EXPECT_EQ(orders->daily[0].tokens, 0);
    EXPECT_FALSE(orders->daily[0].metrics);

    // A money metric keeps the summary's unit and currency; negatives draw as their size, and a
    // day without the metric draws as 0.
    const auto refunds = modelOf(spend, LedgerSide::revenue, "refunds").chart;
    ASSERT_TRUE(refunds);
    EXPECT_EQ(refunds->unit, UsageUnit::usd);
    EXPECT_EQ(refunds->currency, "EUR");
    EXPECT_EQ(refunds->daily[0].value, 0);
    EXPECT_EQ(refunds->daily[1].value, 30);
    EXPECT_EQ(refunds->label, "Refunds \u00B7 peak \u20AC30.00");

    // A ratio, a metric no day carries, or an id the summary no longer has: the headline series.
    for (const char* id : {"rate", "mrr", "gone"}) {
        // The whole chart is compared, not just its values. The headline was built for the cost
        // side and these for the revenue side, so equality also shows that the side does not
        // change the chart.
        EXPECT_EQ(modelOf(spend, LedgerSide::revenue, std::string(id)).chart, headline) << id;
    }
}

// A row can be charted when its metric is not a ratio and some day carries it, given at least two
// days. Of the four metrics that leaves orders and refunds: the rate is a ratio, and no day has a
// figure for MRR.
TEST(SpendPanelModel, breakdownRowsToggleOnlyWhatCanBeCharted) {
    const SpendSummary spend = withMetrics(summaryOver({10, 40}));
    const SpendPanelModel model = modelOf(spend, LedgerSide::revenue, "orders");
    EXPECT_EQ(model.breakdownHeader, std::optional<std::string>("Last 2 days"));
    ASSERT_EQ(model.metricRows.size(), 4u);
    const struct {
        bool chartable;
        bool charted;
        std::string tooltip;
        bool divider;
    } expected[] = {
        {true, true, "Chart the headline again", true},
        {true, false, "Chart Refunds by day", true},
        {false, false, "", true},
        {false, false, "", false},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(model.metricRows[i].id);
        EXPECT_EQ(model.metricRows[i].chartable, expected[i].chartable);
        EXPECT_EQ(model.metricRows[i].charted, expected[i].charted);
        EXPECT_EQ(model.metricRows[i].tooltip, expected[i].tooltip);
        EXPECT_EQ(model.metricRows[i].dividerAfter, expected[i].divider);
    }
    EXPECT_EQ(model.metricRows[0].value, "12");
    EXPECT_EQ(model.metricRows[2].value, "25%");

    const std::optional<std::string> charted = "orders";
    // Picking the charted row goes back to the headline, picking another chartable row switches to
    // its id, and picking a row that cannot be charted leaves the choice as it was, including when
    // there was none.
    EXPECT_EQ(SpendPanelModel::toggled(charted, model.metricRows[0]), std::nullopt);
    EXPECT_EQ(SpendPanelModel::toggled(charted, model.metricRows[1]), std::optional<std::string>("refunds"));
    EXPECT_EQ(SpendPanelModel::toggled(charted, model.metricRows[2]), charted);
    EXPECT_EQ(SpendPanelModel::toggled(std::nullopt, model.metricRows[3]), std::nullopt);

    // With one day nothing is chartable and the header is left out.
    const SpendPanelModel oneDay = modelOf(withMetrics(summaryOver({10})));
    EXPECT_FALSE(oneDay.breakdownHeader);
    for (const auto& row : oneDay.metricRows) {
        EXPECT_FALSE(row.chartable) << row.id;
        EXPECT_TRUE(row.tooltip.empty()) << row.id;
    }

    // One metric has no divider; none means no rows at all.
    SpendSummary single = summaryOver({1, 2});
    single.metrics = std::vector<SpendMetric>{{"orders", "Orders", 3, SpendMetric::Kind::count, std::nullopt}};
    ASSERT_EQ(modelOf(single).metricRows.size(), 1u);
    EXPECT_FALSE(modelOf(single).metricRows[0].dividerAfter);
    // An empty list is a different state from an unset optional, and it must also give neither
    // rows nor a header.
    single.metrics = std::vector<SpendMetric>{};
    EXPECT_TRUE(modelOf(single).metricRows.empty());
    EXPECT_FALSE(modelOf(single).breakdownHeader);
}

// Converting NaN, an infinity or 1e300 to an integer type is undefined in C++, so formatting that
// rounds through an integer has to deal with them first. The test asks only that each text exists,
// not how it reads.
TEST(SpendPanelModel, dailyValuesOutsideTheRealLineStillGiveTexts) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double value : {nan, inf, -inf, 1e300}) {
        SpendSummary spend = withMetrics(summaryOver({value, value, 1}));
        (*spend.daily[0].metrics)["orders"] = value;
        for (const char* charted : {"", "orders"}) {
            const SpendPanelModel model = modelOf(spend, LedgerSide::cost, std::string(charted));
            // Three days are enough for a chart whatever their values, so odd figures must not
            // make it disappear.
            ASSERT_TRUE(model.chart);
            EXPECT_FALSE(model.chart->label.empty());
            for (const auto& row : model.cellRows) {
                for (const auto& cell : row) {
                    EXPECT_FALSE(cell.value.empty());
                }
            }
        }
    }
}

TEST(SpendPanelModel, theSampleAccountsFootnotesSayWhichFiguresAreEstimates) {
    // The two coding assistants price local logs, so their samples read as estimates like the real
    // accounts; the others report what their provider's API said.
    for (const AccountState& state : SampleData::states(Date::now())) {
        // The snapshot is tested before its summary because the second test dereferences it.
        // Accounts without spend have no footnote to look at.
        if (!state.snapshot || !state.snapshot->spendSummary) {
            continue;
        }
        SCOPED_TRACE(state.account.label);
        const std::string footnote = modelOf(*state.snapshot->spendSummary, state.descriptor.ledgerSide).footnote;
        // A sample account whose spend is priced from local logs needs its own branch here; any
        // other provider falls through to the last one and is expected to read as reported.
        if (state.account.providerID == ProviderID::claudeCode) {
            EXPECT_EQ(footnote, "Estimated from local Claude logs at API rates. Not a bill.");
        } else if (state.account.providerID == ProviderID::codex) {
            EXPECT_EQ(footnote, "Estimated from local Codex logs at API rates. Not a bill.");
        } else {
            EXPECT_EQ(footnote, "Reported by the provider's API.");
        }
    }
}

} // namespace
} // namespace tw
