// Bar sizes and places of the day chart.
#include "Features/InsightsView/LedgerChartGeometry.hpp"

#include <algorithm>

namespace tw::detail {

// Computes the chart's rectangles without drawing anything. columns() finds the largest amount
// over all days, earned or spent, and scales both directions by it, so bars above and below the
// line can be compared directly.
double LedgerChartGeometry::peak(std::span<const PortfolioInsights::Day> days) {
    double largest = 0.01;
    for (const PortfolioInsights::Day& day : days) {
        // Written so that NaN never wins.
        if (day.earned > largest) {
            largest = day.earned;
        }
        if (day.spent > largest) {
            largest = day.spent;
        }
    }
    return largest;
}

double LedgerChartGeometry::slotWidth(double width, std::size_t dayCount) {
    // Counts below two divide by 1, which also keeps an empty series from dividing by zero.
    return width / static_cast<double>(dayCount < 2 ? 1 : dayCount);
}

double LedgerChartGeometry::columnWidth(double slotWidth, std::size_t dayCount) {
    const double gap = dayCount < narrowGapFrom ? 3 : 1;
    return std::max(1.0, slotWidth - gap);
}

double LedgerChartGeometry::barHeight(double value, double peak, double half) {
    // The negated test also sends NaN to zero height.
    if (!(value > 0)) {
        return 0;
    }
    // For a half of 26 and a peak of 100, 100 gives 25, 50 gives 12.5, and 5 gives 1.25, which is
    // raised to 2.
    const double scaled = (half - 1) * std::min(value, peak) / peak;
    return std::max(minimumBar, scaled);
}

std::vector<LedgerChartGeometry::Column> LedgerChartGeometry::columns(std::span<const PortfolioInsights::Day> days,
                                                                      double width, double height) {
    const double top = peak(days);
    const double half = height / 2;
    const double slot = slotWidth(width, days.size());
    const double column = columnWidth(slot, days.size());
    std::vector<Column> result;
    result.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        // Splits the gap evenly: 30 days in 300 px give slots of 10, columns of 9 and a first x of
        // 0.5.
        const double x = static_cast<double>(i) * slot + (slot - column) / 2;
        const double up = barHeight(days[i].earned, top, half);
        const double down = barHeight(days[i].spent, top, half);
        result.push_back({{x, half - up, column, up}, {x, half, column, down}});
    }
    return result;
}

LedgerChartGeometry::Rect LedgerChartGeometry::middleLine(double width, double height) {
    return {0, height / 2 - 0.5, width, 1};
}

} // namespace tw::detail
