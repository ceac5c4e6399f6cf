// The geometry of the day chart of money in (up from the middle) and money out (down from it): the
// peak that scales every bar, the slot and column widths, each bar's height and rectangle. Plain
// numbers in device-independent pixels; free of the toolkit.
#pragma once

#include "Support/Portfolio/PortfolioInsights.hpp"

#include <span>
#include <vector>

namespace tw::detail {

struct LedgerChartGeometry {
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Column {
        // Zero-height bars are still placed, at the middle line.
        Rect earned;
        Rect spent;
        bool operator==(const Column&) const = default;
    };

    static constexpr double chartHeight = 52;
    static constexpr double cornerRadius = 1.5;
    static constexpr double minimumBar = 2;
    // From this many days on the gap between columns shrinks to one point.
    static constexpr std::size_t narrowGapFrom = 21;

    // The largest day's money in or out; never below 0.01, so an empty chart divides safely.
    static double peak(std::span<const PortfolioInsights::Day> days);
    // The width given to each day: a single day takes the whole chart.
    static double slotWidth(double width, std::size_t dayCount);
    // A column within its slot: 3 pt narrower below 21 days, 1 pt from 21, never below 1 pt.
    static double columnWidth(double slotWidth, std::size_t dayCount);
    // 0 for no money; otherwise in proportion to the peak over half the chart less 1 pt, at least 2 pt.
    static double barHeight(double value, double peak, double half);
    // Every day's two bars in a chart of `width` by chartHeight, oldest at the left.
    static std::vector<Column> columns(std::span<const PortfolioInsights::Day> days, double width,
                                       double height = chartHeight);
    // The 1 pt middle line across the whole chart.
    static Rect middleLine(double width, double height = chartHeight);
};

} // namespace tw::detail
