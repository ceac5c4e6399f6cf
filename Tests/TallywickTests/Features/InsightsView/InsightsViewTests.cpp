// The insights block: the chart only for a series of two days or more with money on one of them,
// one row per finding in order, and rows that follow a new set of findings in place.
#include "Features/InsightsView/InsightsView.hpp"
#include "Features/InsightsView/LedgerChart.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using Day = PortfolioInsights::Day;
using detail::InsightWording;

PortfolioInsights insightsOf(std::vector<Day> days) {
    PortfolioInsights insights;
    insights.days = std::move(days);
    return insights;
}

TEST(InsightsView, chartAndRows) {
    const std::vector<InsightWording> three = {
        {"arrow.up.right", detail::OverviewColor::success, "Revenue up 12% on the previous 7 days"},
        {"arrow.triangle.2.circlepath", detail::OverviewColor::success, "Every $1 on tools brought back $3.5"},
        {"chart.pie.fill", detail::OverviewColor::accent, "Claude is 63% of spend"},
    };
    InsightsView view(insightsOf({{Date(), 0, 0}, {Date(), 4, 1}}), three);
    EXPECT_TRUE(view.showsChart());
    EXPECT_EQ(view.chart().accessibleName(), "Money in and out by day");
    EXPECT_EQ(view.sentences().size(), 3);
    EXPECT_EQ(view.sentences().front(), "Revenue up 12% on the previous 7 days");

    // All zero over a week, then a single day: no chart either time.
    view.setInsights(insightsOf(std::vector<Day>(7, Day{Date(), 0, 0})), {three[2]});
    EXPECT_FALSE(view.showsChart());
    EXPECT_EQ(view.sentences(), QStringList{"Claude is 63% of spend"});
    view.setInsights(insightsOf({{Date(), 5, 5}}), {});
    EXPECT_FALSE(view.showsChart());
    EXPECT_TRUE(view.sentences().isEmpty());
}

} // namespace
} // namespace tw
