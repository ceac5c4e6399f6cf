/*
 * Checks the geometry of the daily spend bars without drawing anything. Daily values go through
 * SparklineGeometry::bars, which scales them against the peak into positions, widths and heights,
 * while accessibleLabels turns the same days into amounts as text. The tests lean on the limits
 * where scaling could go wrong: no days, zero or negative values, a tiny peak and a width too
 * small for the gaps.
 */
#include "DesignSystem/SparklineGeometry.hpp"

#include "Support/Model/Formatting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tw {
namespace {

using detail::SparklineGeometry;

std::vector<DailySpend> days(std::initializer_list<double> values) {
    std::vector<DailySpend> result;
    double offset = 0;
    for (double v : values) {
        DailySpend day;
        day.day = Date::fromTimeIntervalSinceReferenceDate(780000000 + offset);
        day.value = v;
        result.push_back(day);
        offset += 86400;
    }
    return result;
}

std::vector<double> heights(const std::vector<DailySpend>& daily, double height) {
    std::vector<double> result;
    for (const auto& bar : SparklineGeometry::bars(daily, 100, height)) {
        result.push_back(bar.height);
    }
    return result;
}

TEST(CostSparkline, barHeightsFollowThePeakWithAStubForNothing) {
    const struct {
        std::vector<DailySpend> daily;
        std::vector<double> expected;
    } cases[] = {
        {days({0, 5, 10}), {1.5, 23, 46}},
        {days({7}), {46}},
        {days({0}), {1.5}},
        {days({-3}), {1.5}},
        {days({0, 0, 0}), {1.5, 1.5, 1.5}},
        {days({-2, -1}), {1.5, 1.5}},
        {days({10, 2.5}), {46, 11.5}},
        {days({0.00001, 0}), {4.6, 1.5}},
    };
    for (const auto& c : cases) {
        const auto got = heights(c.daily, 46);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "bar " << i;
        }
    }
}

TEST(CostSparkline, anEmptySeriesDrawsNothingAndDividesByNothing) {
    EXPECT_TRUE(SparklineGeometry::bars({}, 200, 46).empty());
    EXPECT_EQ(SparklineGeometry::peak({}), 0.0001);
    EXPECT_TRUE(SparklineGeometry::accessibleLabels({}, UsageUnit::usd, "USD").empty());
}

TEST(CostSparkline, barsShareTheWidthWithoutTouchingAndOnlyTheLastIsHighlighted) {
    const auto bars = SparklineGeometry::bars(days({1, 2, 3, 4}), 100, 46);
    ASSERT_EQ(bars.size(), 4u);
    for (size_t i = 0; i + 1 < bars.size(); ++i) {
        EXPECT_NEAR(bars[i + 1].x - (bars[i].x + bars[i].width), 1.5, 1e-9);
        EXPECT_FALSE(bars[i].highlighted);
    }
    EXPECT_TRUE(bars.back().highlighted);
    EXPECT_NEAR(bars.back().x + bars.back().width, 100, 1e-9);
    // Too narrow for the gaps: bars shrink to nothing rather than to a negative width.
    for (const auto& bar : SparklineGeometry::bars(days({1, 2, 3, 4, 5}), 3, 46)) {
        // Five bars need four gaps of 1.5, which is 6 in all against a width of 3.
        EXPECT_GE(bar.width, 0);
    }
}

TEST(CostSparkline, labelsCarryTheAmountInTheCurrencyOrTheUnit) {
    const auto daily = days({12.5, 3000});
    EXPECT_EQ(SparklineGeometry::accessibleLabels(daily, UsageUnit::usd, "EUR"),
              (std::vector<std::string>{Formatting::amount(12.5, "EUR"), Formatting::amount(3000, "EUR")}));
    EXPECT_EQ(SparklineGeometry::accessibleLabels(daily, UsageUnit::credits, "EUR"),
              (std::vector<std::string>{Formatting::amount(12.5, UsageUnit::credits),
                                        Formatting::amount(3000, UsageUnit::credits)}));
    // Guards the two checks above: if both formats gave the same text, they could not tell the
    // currency from the unit.
    EXPECT_NE(SparklineGeometry::accessibleLabels(daily, UsageUnit::usd, "EUR")[0],
              SparklineGeometry::accessibleLabels(daily, UsageUnit::credits, "EUR")[0]);
}

} // namespace
} // namespace tw
