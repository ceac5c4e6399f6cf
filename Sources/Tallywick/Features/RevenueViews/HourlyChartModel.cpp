// Slots, bars, the band of hours to come and the marker of the hourly chart.
#include "Features/RevenueViews/HourlyChartModel.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Turns hourly takings into rectangles to draw. Each value goes through counted, in scale and
// again in geometry, so NaN or infinity neither stretches the scale nor gets a bar of its own.
// geometry then divides by the scale to size the bars.
double counted(double value) {
    return std::isfinite(value) ? value : 0;
}

} // namespace

double HourlyChartModel::scale(std::span<const double> hours) {
    // Starts above 0 so that a day without takings still gives geometry a divisor.
    double largest = 0.01;
    for (const double value : hours) {
        largest = std::max(largest, counted(value));
    }
    return largest;
}

std::optional<HourlyChartModel::Geometry> HourlyChartModel::geometry(std::span<const double> hours, int currentHour,
                                                                     double width, double height) {
    if (hours.size() != 24) {
        return std::nullopt;
    }
    const int hour = std::clamp(currentHour, 0, 23);
    Geometry g;
    g.slot = std::max(width, 0.0) / 24;
    g.scale = scale(hours);
    g.future = Box{g.slot * (hour + 1), 0, g.slot * (23 - hour), height};
    const double barWidth = std::max(g.slot - 3, 2.0);
    g.bars.reserve(24);
    for (int index = 0; index < 24; ++index) {
        const double value = counted(hours[static_cast<size_t>(index)]);
        Bar bar;
        bar.hasTakings = value > 0;
        // With a scale of 200 and a height of 64, takings of 50 give 16; takings of 1 would give
        // 0.32 and are raised to 3, taller than the stub of 2.
        const double barHeight = bar.hasTakings ? std::max(value * height / g.scale, 3.0) : 2.0;
        bar.box = Box{g.slot * index + (g.slot - barWidth) / 2, height - barHeight, barWidth, barHeight};
        bar.opacity = bar.hasTakings ? 1.0 : (index > hour ? laterStubOpacity : pastStubOpacity);
        g.bars.push_back(bar);
    }
    g.marker = Box{g.slot * (hour + 0.5), 0, markerWidth, height};
    return g;
}

} // namespace tw
