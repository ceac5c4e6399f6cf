// The sentences, symbols and colours of the portfolio findings: revenue up and down with its period,
// no change, a change past every whole number, payback in two currencies, the biggest cost's share
// and the run-out time.
#include "Features/InsightsView/InsightWording.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tw::detail {
namespace {

using Insight = PortfolioInsights::Insight;

// Runs each kind of finding through describe and checks symbol, colour and sentence. The sign of a
// revenue change goes into the word and arrow, not the number: -0.05 over one day reads "down 5%
// on yesterday", while zero falls on the "up" side.
TEST(InsightWording, describe) {
    // A fixed instant shared by the run-out case and the describe call. That case lies 190,860
    // seconds later, which is 2 days, 5 hours and one minute; the minute is dropped, giving "2d
    // 5h".
    const Date now = Date::fromTimeIntervalSince1970(1'775'000'000);
    const struct {
        const char* name;
        Insight insight;
        const char* symbol;
        OverviewColor color;
        // Percentages are whole and halves round away from zero: 0.625 gives 62.5, then 63. Both
        // half cases, 0.125 and 0.625, are exact in binary, so the tie is real. Payback keeps one
        // decimal, so 3.46 becomes 3.5 and 2.04 becomes 2.0.
        const char* sentence;
    } cases[] = {
        {"revenue up over a week",
         {Insight::RevenueChange{0.123, 7}},
         "arrow.up.right",
         OverviewColor::success,
         "Revenue up 12% on the previous 7 days"},
        {"revenue down over one day",
         {Insight::RevenueChange{-0.05, 1}},
         "arrow.down.right",
         OverviewColor::spend,
         "Revenue down 5% on yesterday"},
        {"no change counts as up",
         {Insight::RevenueChange{0, 30}},
         "arrow.up.right",
         OverviewColor::success,
         "Revenue up 0% on the previous 30 days"},
        {"half a percent rounds away from zero",
         {Insight::RevenueChange{-0.125, 14}},
         "arrow.down.right",
         OverviewColor::spend,
         "Revenue down 13% on the previous 14 days"},
        {"a change past every whole number saturates",
         {Insight::RevenueChange{1e300, 7}},
         "arrow.up.right",
         OverviewColor::success,
         "Revenue up 9223372036854775807% on the previous 7 days"},
        {"payback in dollars, printf rounding",
         {Insight::Payback{3.46, "USD"}},
         "arrow.triangle.2.circlepath",
         OverviewColor::success,
         "Every $1 on tools brought back $3.5"},
        {"payback in euros",
         {Insight::Payback{2.04, "EUR"}},
         "arrow.triangle.2.circlepath",
         OverviewColor::success,
         "Every €1 on tools brought back €2.0"},
        {"the biggest cost",
         {Insight::BiggestCost{"Claude", 0.625}},
         "chart.pie.fill",
         OverviewColor::accent,
         "Claude is 63% of spend"},
        {"running out",
         {Insight::RunningOut{"Credits", now.addingTimeInterval(2 * 86'400 + 5 * 3600 + 60)}},
         "gauge.with.needle",
         OverviewColor::orange,
         "Credits runs out in 2d 5h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InsightWording wording = InsightWording::describe(c.insight, now);
        EXPECT_EQ(wording.symbol, c.symbol);
        EXPECT_EQ(wording.color, c.color);
        EXPECT_EQ(wording.sentence, c.sentence);
    }
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so percentage must
// settle these values before the cast.
TEST(InsightWording, percentageOfWhatIsNoNumberIsZero) {
    EXPECT_EQ(InsightWording::percentage(std::numeric_limits<double>::quiet_NaN()), 0);
    // The lower limit mirrors the 1e300 case above, but its magnitude is one more than int64_t can
    // hold.
    EXPECT_EQ(InsightWording::percentage(-1e300), std::numeric_limits<int64_t>::min());
}

} // namespace
} // namespace tw::detail
