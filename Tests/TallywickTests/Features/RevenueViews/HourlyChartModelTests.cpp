// The hourly chart's geometry on a 240-wide plot (slots of 10): the band of hours to come and the
// marker at the first, a middle and the last hour, stubs for hours without takings (darker up to
// now), a full-height bar for the peak and a 3-high bar for a small value.
#include "Features/RevenueViews/HourlyChartModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tw {
namespace {

using Box = HourlyChartModel::Box;

TEST(HourlyChartModel, bandAndMarkerFollowTheCurrentHour) {
    struct Case {
        int hour;
        Box future;
        Box marker;
    };
    const Case cases[] = {
        {0, {10, 0, 230, 64}, {5, 0, 1.5, 64}},
        {12, {130, 0, 110, 64}, {125, 0, 1.5, 64}},
        {23, {240, 0, 0, 64}, {235, 0, 1.5, 64}},
        // An hour outside the day is held to its nearest end.
        {24, {240, 0, 0, 64}, {235, 0, 1.5, 64}},
        {-1, {10, 0, 230, 64}, {5, 0, 1.5, 64}},
    };
    const std::vector<double> hours(24, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        const auto g = HourlyChartModel::geometry(hours, c.hour, 240);
        ASSERT_TRUE(g);
        EXPECT_DOUBLE_EQ(g->slot, 10);
        EXPECT_EQ(g->future, c.future);
        EXPECT_EQ(g->marker, c.marker);
    }
}

TEST(HourlyChartModel, hoursWithoutTakingsAreStubsDarkerUpToNow) {
    const std::vector<double> hours(24, 0.0);
    const auto g = HourlyChartModel::geometry(hours, 12, 240);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->scale, 0.01);
    ASSERT_EQ(g->bars.size(), 24u);
    for (size_t index = 0; index < 24; ++index) {
        SCOPED_TRACE(index);
        const auto& bar = g->bars[index];
        EXPECT_FALSE(bar.hasTakings);
        EXPECT_EQ(bar.box, (Box{10.0 * static_cast<double>(index) + 1.5, 62, 7, 2}));
        EXPECT_DOUBLE_EQ(bar.opacity, index <= 12 ? 0.15 : 0.07);
    }
}

TEST(HourlyChartModel, peakFillsThePlotAndSmallTakingsStillShow) {
    std::vector<double> hours(24, 0.0);
    hours[9] = 400;
    hours[10] = 100;
    hours[11] = 0.5;
    hours[14] = -20; // a refund-heavy hour counts as no takings
    hours[15] = std::numeric_limits<double>::quiet_NaN();
    const auto g = HourlyChartModel::geometry(hours, 20, 240);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->scale, 400);
    EXPECT_TRUE(g->bars[9].hasTakings);
    EXPECT_EQ(g->bars[9].box, (Box{91.5, 0, 7, 64}));
    EXPECT_EQ(g->bars[10].box, (Box{101.5, 48, 7, 16}));
    EXPECT_EQ(g->bars[11].box, (Box{111.5, 61, 7, 3}));
    for (const size_t stub : {size_t{14}, size_t{15}}) {
        EXPECT_FALSE(g->bars[stub].hasTakings) << stub;
        EXPECT_DOUBLE_EQ(g->bars[stub].box.height, 2) << stub;
    }
}

TEST(HourlyChartModel, narrowPlotsKeepBarsTwoWide) {
    const auto g = HourlyChartModel::geometry(std::vector<double>(24, 1.0), 5, 48);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->bars[0].box.width, 2);
    EXPECT_DOUBLE_EQ(g->bars[0].box.x, 0);
}

TEST(HourlyChartModel, anyOtherCountThanTwentyFourHasNoGeometry) {
    for (const size_t count : {size_t{0}, size_t{23}, size_t{25}}) {
        EXPECT_FALSE(HourlyChartModel::geometry(std::vector<double>(count, 1.0), 12, 240)) << count;
    }
}

} // namespace
} // namespace tw
