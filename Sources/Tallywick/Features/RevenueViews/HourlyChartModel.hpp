// The geometry of the hourly takings chart, without Qt: 24 slots across the plot, a faint band over
// the hours still to come, one bar per hour (a stub for an hour without takings), and the marker of
// the current time. Coordinates are from the plot's top-left corner, y growing downwards.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tw {

struct HourlyChartModel {
    static constexpr double plotHeight = 64;
    static constexpr double axisSpacing = 3;
    static constexpr double barRadius = 1.5;
    static constexpr double markerWidth = 1.5;
    static constexpr double futureOpacity = 0.05;
    static constexpr double markerOpacity = 0.6;
    static constexpr double laterStubOpacity = 0.07;
    static constexpr double pastStubOpacity = 0.15;

    struct Box {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Box&) const = default;
    };

    struct Bar {
        Box box;
        // True: the success colour; false: the primary colour at `opacity`.
        bool hasTakings = false;
        double opacity = 1;
        bool operator==(const Bar&) const = default;
    };

    struct Geometry {
        double slot = 0;
        double scale = 0;
        // Filled with the primary colour at futureOpacity; no width at 23:xx.
        Box future;
        std::vector<Bar> bars;
        // Filled with the primary colour at markerOpacity.
        Box marker;
        bool operator==(const Geometry&) const = default;
    };

    // The largest value, but at least 0.01; values that are not numbers count as 0.
    static double scale(std::span<const double> hours);
    // Absent unless `hours` holds exactly 24 values. `currentHour` is clamped to 0...23.
    static std::optional<Geometry> geometry(std::span<const double> hours, int currentHour, double width,
                                            double height = plotHeight);
};

} // namespace tw
