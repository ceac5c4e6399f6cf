// Live revenue figures: binning events into today's hours and yesterday's same-time total on days
// with a clock change, and the change against yesterday.
#include "Support/Model/RevenuePulse.hpp"

#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::local;

using Events = std::vector<std::pair<Date, double>>;

TEST(RevenuePulse, intradayOnTheDayClocksSpringForward) {
    // New York, 9 March 2025: 02:00 does not exist, the day has 23 hours.
    const auto calendar = calendarIn("America/New_York");
    const Date now = local(calendar, 2025, 3, 9, 15, 30);
    const Events events = {
        {local(calendar, 2025, 3, 9), 1},            // today's first instant: hour 0
        {now, 2},                                    // exactly now: the current hour
        {local(calendar, 2025, 3, 9, 3, 30), 4},     // just after the jump: hour 3
        {local(calendar, 2025, 3, 9, 1, 59, 59), 8}, // just before it: hour 1
        {now.addingTimeInterval(1), 16},             // later today: not yet
        {local(calendar, 2025, 3, 8), 32},           // yesterday's first instant
        {local(calendar, 2025, 3, 8, 15, 30), 64},   // yesterday at exactly this time
        {local(calendar, 2025, 3, 8, 15, 31), 128},  // yesterday a minute later: nowhere
        {local(calendar, 2025, 3, 7, 23, 59, 59), 256},
    };
    const auto result = RevenuePulse::intraday(events, now, calendar);
    std::vector<double> expected(24, 0.0);
    expected[0] = 1;
    expected[1] = 8;
    expected[3] = 4;
    expected[15] = 2;
    EXPECT_EQ(result.hourly, expected);
    EXPECT_EQ(result.sameTimeYesterday, 32 + 64);
}

TEST(RevenuePulse, intradayOnTheDayClocksFallBack) {
    // London, 26 October 2025: 01:00-02:00 happens twice; both passes belong to hour 1. Yesterday
    // from its start up to 10:00, one wall-clock day earlier.
    const auto calendar = calendarIn("Europe/London");
    const Date now = local(calendar, 2025, 10, 26, 10, 0);
    const Date firstPass = local(calendar, 2025, 10, 26, 0, 30).addingTimeInterval(3600);
    const Events events = {
        {firstPass, 1},
        {firstPass.addingTimeInterval(3600), 2},
        {local(calendar, 2025, 10, 26, 9, 59), 4},
        {local(calendar, 2025, 10, 25, 10, 0), 8},
        {local(calendar, 2025, 10, 25, 10, 1), 16},
    };
    const auto result = RevenuePulse::intraday(events, now, calendar);
    EXPECT_EQ(result.hourly[1], 3);
    EXPECT_EQ(result.hourly[9], 4);
    EXPECT_EQ(result.sameTimeYesterday, 8);
}

TEST(RevenuePulse, intradayOnADayWhoseMidnightIsSkipped) {
    // Santiago, 7 September 2025 begins at 01:00. Yesterday still counts from its own midnight.
    const auto calendar = calendarIn("America/Santiago");
    const Date now = local(calendar, 2025, 9, 7, 12, 0);
    const Events events = {
        {local(calendar, 2025, 9, 7, 1, 0), 1},
        {local(calendar, 2025, 9, 6, 0, 0), 2},
        {local(calendar, 2025, 9, 6, 0, 30), 4},
    };
    const auto result = RevenuePulse::intraday(events, now, calendar);
    EXPECT_EQ(result.hourly[1], 1);
    EXPECT_EQ(result.sameTimeYesterday, 6);
}

TEST(RevenuePulse, intradayWithoutEvents) {
    const auto result = RevenuePulse::intraday({}, Date{800000000}, calendarIn("UTC"));
    EXPECT_EQ(result.hourly, std::vector<double>(24, 0.0));
    EXPECT_EQ(result.sameTimeYesterday, 0);
}

TEST(RevenuePulse, changeAgainstYesterday) {
    struct Case {
        std::optional<double> yesterday;
        double today;
        std::optional<double> change;
    };
    const std::vector<Case> cases = {
        {100.0, 150, 0.5},
        {100.0, 0, -1.0},
        {80.0, 60, -0.25},
        {0.0, 150, std::nullopt},
        {-10.0, 150, std::nullopt},
        {std::nullopt, 150, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), 150, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yesterday.value_or(-1));
        const RevenuePulse pulse{std::nullopt, std::nullopt, std::nullopt, c.yesterday};
        EXPECT_EQ(pulse.change(c.today), c.change);
    }
}

} // namespace
} // namespace tw
