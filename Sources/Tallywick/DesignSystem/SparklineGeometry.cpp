// Sparkline rules.
#include "DesignSystem/SparklineGeometry.hpp"

#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>

namespace tw::detail {

double SparklineGeometry::peak(const std::vector<DailySpend>& daily) {
    double largest = 0.0001;
    for (const DailySpend& day : daily) {
        // A value that is not a number never becomes the peak.
        if (day.value > largest) {
            largest = day.value;
        }
    }
    return largest;
}

std::vector<SparklineGeometry::Bar> SparklineGeometry::bars(const std::vector<DailySpend>& daily, double width,
                                                            double height) {
    std::vector<Bar> result;
    if (daily.empty()) {
        return result;
    }
    const double top = peak(daily);
    const auto count = static_cast<double>(daily.size());
    // Four bars in a width of 100 have three gaps, 4.5 in all, leaving (100 - 4.5) / 4 = 23.875
    // each. When the gaps alone exceed the width, the bars get width 0.
    const double barWidth = std::max(0.0, (width - spacing * (count - 1)) / count);
    result.reserve(daily.size());
    for (size_t i = 0; i < daily.size(); ++i) {
        Bar bar;
        bar.x = static_cast<double>(i) * (barWidth + spacing);
        bar.width = barWidth;
        // With height 20 and a peak of 8, a value of 2 gives 5, while 0.1 gives 0.25 and is lifted
        // to 1.5 below. An infinite value is its own peak, and infinity over infinity is not a
        // number.
        const double scaled = height * daily[i].value / top;
        // Tested first, since clamp would pass a NaN through. The upper bound is raised to the
        // minimum because clamp requires its bounds in order: at height 1 each bar is 1.5 tall.
        bar.height = std::isnan(scaled) ? minimumBarHeight
                                        : std::clamp(scaled, minimumBarHeight, std::max(height, minimumBarHeight));
        bar.highlighted = i + 1 == daily.size();
        result.push_back(bar);
    }
    return result;
}

std::vector<std::string> SparklineGeometry::accessibleLabels(const std::vector<DailySpend>& daily, UsageUnit unit,
                                                             std::string_view currency) {
    std::vector<std::string> result;
    result.reserve(daily.size());
    for (const DailySpend& day : daily) {
        // One label is added per day in the order of `daily`, so label i describes bar i of
        // bars().
        result.push_back(unit == UsageUnit::usd ? Formatting::amount(day.value, currency)
                                                : Formatting::amount(day.value, unit));
    }
    return result;
}

} // namespace tw::detail
