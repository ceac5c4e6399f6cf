// The extra-window row's share, bar, severity, figure and tooltip, and the activity row's words.
#include "Features/PopoverView/ActivityRowModel.hpp"
#include "Features/PopoverView/ExtraWindowRowModel.hpp"

#include "Support/CommaLocale.hpp"
#include "TallywickTests/Features/PopoverView/CardFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tw {
namespace {

// Feeds plain values to the two row models' make() functions and compares the fields they return,
// so no widget is built. The numeric table lives in a function of its own because two tests run
// it, once directly and once inside CommaLocale::run. Its inputs pass through window(), which
// fixes the title and unit, and test::cardNow(), which fixes the clock, so only the used amount
// and the limit vary.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

NamedWindow window(double used, std::optional<double> limit) {
    return NamedWindow{"weekly", "Weekly", used, limit, UsageUnit::percent, std::nullopt};
}

// The share is used against limit, held to 0 to 100: 50 of 200 gives 25, and 120 of 100 stops at
// 100. The figure is rounded but the bar is not, so 99.5 shows "100%" over a bar of 99.5. An
// absent, zero, negative or NaN limit gives no share, and the compact amount is shown instead,
// 12345 as "12k". An infinite limit still counts as one and yields 0%.
void checkWindowRows() {
    const struct {
        double used;
        std::optional<double> limit;
        std::optional<double> bar;
        UsageSeverity severity;
        std::string text;
    } table[] = {
        {50, 200.0, 25.0, UsageSeverity::neutral, "25%"},
        {80, 100.0, 80.0, UsageSeverity::warning, "80%"},
        {95, 100.0, 95.0, UsageSeverity::critical, "95%"},
        {99.5, 100.0, 99.5, UsageSeverity::critical, "100%"},
        {120, 100.0, 100.0, UsageSeverity::critical, "100%"},
        {12345, std::nullopt, std::nullopt, UsageSeverity::neutral, "12k"},
        {1234, 0.0, std::nullopt, UsageSeverity::neutral, "1.2k"},
        {-5, 100.0, 0.0, UsageSeverity::neutral, "0%"},
        {nan, 100.0, 0.0, UsageSeverity::neutral, "0%"},
        {inf, 100.0, 100.0, UsageSeverity::critical, "100%"},
        {1e300, 1e-300, 100.0, UsageSeverity::critical, "100%"},
        {-inf, 100.0, 0.0, UsageSeverity::neutral, "0%"},
        {5, nan, std::nullopt, UsageSeverity::neutral, "5"},
        {5, -10.0, std::nullopt, UsageSeverity::neutral, "5"},
        {nan, std::nullopt, std::nullopt, UsageSeverity::neutral, "0"},
        {1e300, inf, 0.0, UsageSeverity::neutral, "0%"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::to_string(c.used) + " of " + (c.limit ? std::to_string(*c.limit) : "none"));
        const ExtraWindowRowModel model = ExtraWindowRowModel::make(window(c.used, c.limit), test::cardNow());
        // Comparing optionals keeps a missing bar apart from an empty one: -5 of 100 must give
        // 0.0, while 5 of -10 must give no value.
        EXPECT_EQ(model.barPercent, c.bar);
        EXPECT_EQ(model.severity, c.severity);
        EXPECT_EQ(model.valueText, c.text);
        EXPECT_EQ(model.title, "Weekly");
    }
}

TEST(ExtraWindowRowModel, shareBarSeverityAndFigure) {
    checkWindowRows();
}

TEST(ExtraWindowRowModel, figuresAreTheSameUnderACommaLocale) {
    if (auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    // Passing the same function keeps the expected strings identical, so "1.2k" must keep its
    // point here too.
    test::CommaLocale::run(checkWindowRows);
}

TEST(ExtraWindowRowModel, tooltipIsTheRelativeResetOrTheTitle) {
    const Date now = test::cardNow();
    NamedWindow ahead = window(10, 100.0);
    ahead.resetsAt = now.addingTimeInterval(3 * 3600 + 12 * 60);
    EXPECT_EQ(ExtraWindowRowModel::make(ahead, now).tooltip, "Resets in 3h 12m");
    NamedWindow past = window(10, 100.0);
    past.resetsAt = now.addingTimeInterval(-5 * 60);
    EXPECT_EQ(ExtraWindowRowModel::make(past, now).tooltip, "Resets 5m ago");
    // Without a reset date there is nothing to count down to, so the title takes the tooltip's
    // place.
    EXPECT_EQ(ExtraWindowRowModel::make(window(10, 100.0), now).tooltip, "Weekly");
}

// A detail replaces the default words whether or not the activity is active, while isActive is
// carried over unchanged in both situations.
TEST(ActivityRowModel, wordsAndColourFollowTheActivity) {
    const struct {
        bool active;
        std::optional<std::string> detail;
        std::string text;
    } table[] = {
        {true, std::nullopt, "Working now"},
        {false, std::nullopt, "Idle"},
        {true, std::string("2 sessions running"), "2 sessions running"},
        {false, std::string("Last active 5m ago"), "Last active 5m ago"},
    };
    for (const auto& c : table) {
        ProviderActivity activity;
        activity.isActive = c.active;
        activity.detail = c.detail;
        const ActivityRowModel model = ActivityRowModel::make(activity);
        EXPECT_EQ(model.text, c.text);
        EXPECT_EQ(model.isActive, c.active);
    }
}

} // namespace
} // namespace tw
