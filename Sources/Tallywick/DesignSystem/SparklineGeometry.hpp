// The bars of a cost sparkline, decided without a display: heights against the series' peak,
// their places in the offered width, and what a screen reader hears for each.
#pragma once

#include "Providers/UsageUnit.hpp"
#include "Support/Model/DailySpend.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

struct SparklineGeometry {
    static constexpr double spacing = 1.5;
    static constexpr double minimumBarHeight = 1.5;

    struct Bar {
        double x = 0;
        double width = 0;
        double height = 0;
        bool highlighted = false;
        bool operator==(const Bar&) const = default;
    };

    // The largest value, never below 0.0001, so a series of zeros still divides.
    static double peak(const std::vector<DailySpend>& daily);
    // One bar per element, oldest first, sharing `width` with 1.5 between neighbours, bottom-aligned in
    // `height`; the last bar is the highlighted one. Bars never get a negative width.
    static std::vector<Bar> bars(const std::vector<DailySpend>& daily, double width, double height);
    // The amount of each bar: in `currency` for dollar-valued series, in the unit otherwise.
    static std::vector<std::string> accessibleLabels(const std::vector<DailySpend>& daily, UsageUnit unit,
                                                     std::string_view currency);
};

} // namespace tw::detail
