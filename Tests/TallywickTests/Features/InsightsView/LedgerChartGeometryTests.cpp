// The day chart's geometry: the peak's floor, bars at the peak and barely above nothing, column widths
// around the 21-day gap change and at their 1 pt floor, a single day, and bars placed up and down
// from the middle line.
#include "Features/InsightsView/LedgerChartGeometry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tw::detail {
namespace {

using Day = PortfolioInsights::Day;
using G = LedgerChartGeometry;

std::vector<Day> series(std::size_t count, double earned = 0, double spent = 0) {
    return std::vector<Day>(count, Day{Date(), earned, spent});
}

TEST(LedgerChartGeometry, peakNeverFallsBelowAHundredth) {
    EXPECT_DOUBLE_EQ(G::peak({}), 0.01);
    EXPECT_DOUBLE_EQ(G::peak(series(3, 0.001, 0.002)), 0.01);
    EXPECT_DOUBLE_EQ(G::peak(std::vector<Day>{{Date(), 4, 9}, {Date(), 12, 1}}), 12);
    EXPECT_DOUBLE_EQ(G::peak(series(2, std::numeric_limits<double>::quiet_NaN(), 3)), 3);
}

TEST(LedgerChartGeometry, barHeights) {
    const struct {
        const char* name;
        double value;
        double height;
    } cases[] = {
        {"at the peak: half of 52 less 1", 100, 25},
        {"half the peak", 50, 12.5},
        {"a tiny amount still shows", 0.0001, 2},
        {"nothing", 0, 0},
        {"a negative amount", -5, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(G::barHeight(c.value, 100, 26), c.height);
    }
}

TEST(LedgerChartGeometry, columnWidths) {
    const struct {
        const char* name;
        double width;
        std::size_t days;
        double slot;
        double column;
    } cases[] = {
        {"two days share the chart, 3 pt gap", 300, 2, 150, 147},
        {"20 days keep the 3 pt gap", 300, 20, 15, 12},
        {"21 days narrow it to 1 pt", 315, 21, 15, 14},
        {"30 days", 300, 30, 10, 9},
        {"never below 1 pt", 30, 30, 1, 1},
        {"one day takes the whole width", 300, 1, 300, 297},
        {"no day", 300, 0, 300, 297},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(G::slotWidth(c.width, c.days), c.slot);
        EXPECT_DOUBLE_EQ(G::columnWidth(c.slot, c.days), c.column);
    }
}

TEST(LedgerChartGeometry, barsGrowUpAndDownFromTheMiddle) {
    // Two days with money on the second only: the first draws no bars.
    const std::vector<Day> days = {{Date(), 0, 0}, {Date(), 40, 20}};
    const auto columns = G::columns(days, 300);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_DOUBLE_EQ(columns[0].earned.height, 0);
    EXPECT_DOUBLE_EQ(columns[0].spent.height, 0);
    EXPECT_EQ(columns[1].earned, (G::Rect{151.5, 1, 147, 25}));
    EXPECT_EQ(columns[1].spent, (G::Rect{151.5, 26, 147, 12.5}));
    EXPECT_EQ(G::middleLine(300), (G::Rect{0, 25.5, 300, 1}));
}

} // namespace
} // namespace tw::detail
