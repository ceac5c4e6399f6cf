// The today block's comparison and the chart's 24-value guard: arrow and colour follow the sign of
// the unrounded change, the percent is rounded halves away from zero, and any board without exactly
// 24 hourly values draws no chart.
#include "Features/RevenueViews/RevenueActivityModel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

RevenueBoard boardWith(double today, double comparable, std::optional<double> yesterday) {
    RevenueBoard board;
    board.today = today;
    board.comparableToday = comparable;
    board.sameTimeYesterday = yesterday;
    return board;
}

TEST(RevenueActivityModel, changeRowFollowsTheUnroundedChange) {
    struct Case {
        double today;
        double comparable;
        std::optional<double> yesterday;
        std::optional<RevenueActivityModel::Change> expected;
    };
    const RevenueActivityModel::Change up20{"arrow.up.right", "20%", RevenueTint::success};
    const RevenueActivityModel::Change down30{"arrow.down.right", "30%", RevenueTint::error};
    const RevenueActivityModel::Change flat{"arrow.up.right", "0%", RevenueTint::success};
    const RevenueActivityModel::Change slightlyDown{"arrow.down.right", "0%", RevenueTint::error};
    const RevenueActivityModel::Change halfUp{"arrow.up.right", "13%", RevenueTint::success};
    const Case cases[] = {
        // The change is measured on the comparable figure, not on all of today.
        {150, 120, 100, up20},
        {70, 70, 100, down30},
        {100, 100, 100, flat},
        {99.6, 99.6, 100, slightlyDown},
        // 12.5% rounds away from zero.
        {112.5, 112.5, 100, halfUp},
        {150, 120, std::nullopt, std::nullopt},
        {150, 120, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.today << " / " << c.comparable << " against "
                                        << (c.yesterday ? std::to_string(*c.yesterday) : "none"));
        EXPECT_EQ(RevenueActivityModel::change(boardWith(c.today, c.comparable, c.yesterday)), c.expected);
    }
}

TEST(RevenueActivityModel, todayIsTheBoardsAmountInItsCurrency) {
    RevenueBoard board = boardWith(1250, 0, std::nullopt);
    EXPECT_EQ(RevenueActivityModel::todayAmount(board), "$1,250");
    board.currency = "EUR";
    board.today = 12.5;
    EXPECT_EQ(RevenueActivityModel::todayAmount(board), "\u20AC12.50");
}

TEST(RevenueActivityModel, chartOnlyForExactlyTwentyFourHours) {
    struct Case {
        std::optional<std::vector<double>> hourly;
        bool shows;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {std::vector<double>(23, 5.0), false},
        {std::vector<double>(24, 5.0), true},
        {std::vector<double>(25, 5.0), false},
        {std::vector<double>{}, false},
    };
    for (const Case& c : cases) {
        RevenueBoard board;
        board.hourly = c.hourly;
        EXPECT_EQ(RevenueActivityModel::showsChart(board), c.shows) << (c.hourly ? c.hourly->size() : 0);
    }
}

} // namespace
} // namespace tw
