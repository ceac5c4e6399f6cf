// Spend summaries: the constructor's defaults and normalisation, and both narrowings, including
// windows that cross daylight-saving changes and day boundaries in pinned zones.
#include "Support/SpendSummary.hpp"

#include "Config/SpendWindow.hpp"
#include "Foundation/Clock.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::dayStart;
using test::local;

// A series of one entry per day, value i+1 and tokens 10*(i+1) on the i-th day, with an "orders"
// metric of 1 a day. `firstDay(i)` gives the i-th day's date.
template <class DayOf> std::vector<DailySpend> series(int count, DayOf firstDay) {
    std::vector<DailySpend> days;
    for (int i = 0; i < count; ++i) {
        days.push_back(DailySpend{firstDay(i), double(i + 1), int64_t(10 * (i + 1)),
                                  std::map<std::string, double>{{"orders", 1}}});
    }
    return days;
}

std::vector<DailySpend> plainSeries(int count) {
    return series(count, [](int i) { return Date{double(i) * 86400}; });
}

SpendSummary summary(std::vector<DailySpend> daily, int64_t windowDays, std::optional<bool> reportsToday,
                     std::string_view currency = "usd") {
    return SpendSummary(
        UsageUnit::usd, 5, 50, 999, 9999, windowDays, std::string("gpt-x"), "Top model", std::move(daily),
        "Billing API", true, true, true, reportsToday, currency,
        std::vector<SpendMetric>{{"orders", "Orders", 99, SpendMetric::Kind::count, std::nullopt}},
        std::vector<RecentActivity>{RecentActivity("e1", "Paid", "", 1, "usd", Date{0}, RecentActivity::Kind::payment)},
        RevenuePulse{100.0, 3, std::nullopt, 2.0});
}

TEST(SpendSummary, constructorDefaultsReportsTodayAndUpperCasesTheCurrency) {
    EXPECT_FALSE(summary({}, 7, std::nullopt).reportsToday);
    EXPECT_TRUE(summary(plainSeries(1), 7, std::nullopt).reportsToday);
    // An explicit value wins over the series.
    EXPECT_FALSE(summary(plainSeries(3), 7, false).reportsToday);
    EXPECT_TRUE(summary({}, 7, true).reportsToday);
    EXPECT_EQ(summary({}, 7, std::nullopt, "eur").currencyCode, "EUR");
}

// Only the fields a narrowing rebuilds; the rest must come through unchanged.
void expectCarriedOver(const SpendSummary& narrowed, const SpendSummary& from) {
    EXPECT_EQ(narrowed.unit, from.unit);
    EXPECT_EQ(narrowed.todayTokens, from.todayTokens);
    EXPECT_EQ(narrowed.topLabel, std::nullopt);
    EXPECT_EQ(narrowed.topLabelTitle, from.topLabelTitle);
    EXPECT_EQ(narrowed.source, from.source);
    EXPECT_EQ(narrowed.isEstimate, from.isEstimate);
    EXPECT_EQ(narrowed.isApproximate, from.isApproximate);
    EXPECT_EQ(narrowed.reportsTokens, from.reportsTokens);
    EXPECT_EQ(narrowed.recent, from.recent);
    EXPECT_EQ(narrowed.pulse, from.pulse);
}

TEST(SpendSummary, narrowedToLastDays) {
    struct Case {
        const char* name;
        SpendSummary from;
        int64_t days;
        bool present;
        std::vector<double> values = {}; // of the narrowed series
    };
    const std::vector<Case> cases = {
        {"zero days", summary(plainSeries(7), 7, true), 0, false},
        {"a negative count", summary(plainSeries(7), 7, true), -2, false},
        {"one day without today", summary(plainSeries(1), 1, false), 1, false},
        {"one day of seven", summary(plainSeries(7), 7, true), 1, true, {7}},
        {"three days of seven", summary(plainSeries(7), 7, true), 3, true, {5, 6, 7}},
        {"more days than the series holds", summary(plainSeries(3), 7, true), 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto narrowed = c.from.narrowed(c.days);
        ASSERT_EQ(narrowed.has_value(), c.present);
        if (!narrowed) {
            continue;
        }
        std::vector<double> values;
        double sum = 0;
        int64_t tokens = 0;
        for (const auto& day : narrowed->daily) {
            values.push_back(day.value);
            sum += day.value;
            tokens += day.tokens;
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(narrowed->windowValue, sum);
        EXPECT_EQ(narrowed->windowTokens, tokens);
        EXPECT_EQ(narrowed->windowDays, c.days);
        // Today's figure is not recomputed by the day-count form.
        EXPECT_EQ(narrowed->todayValue, c.from.todayValue);
        EXPECT_EQ(narrowed->reportsToday, c.from.reportsToday);
        ASSERT_TRUE(narrowed->metrics.has_value());
        EXPECT_EQ(narrowed->metrics->front().value, double(c.days));
        expectCarriedOver(*narrowed, c.from);
    }
}

TEST(SpendSummary, narrowedToTheWholeWindowIsUnchanged) {
    // Also when the series is shorter than the count: the summary is returned as it is.
    for (int entries : {30, 3}) {
        const auto from = summary(plainSeries(entries), 30, true);
        EXPECT_EQ(from.narrowed(30), from);
        EXPECT_EQ(from.narrowed(45), from);
        EXPECT_EQ(from.narrowed(30)->topLabel, "gpt-x");
    }
}

TEST(SpendSummary, narrowingUpperCasesADecodedCurrencyCode) {
    // Decoding keeps "eur" as stored; only the constructor, used by narrowing, upper-cases it.
    SpendSummary decoded = summary(plainSeries(7), 7, true);
    decoded.currencyCode = "eur";
    EXPECT_EQ(decoded.narrowed(7)->currencyCode, "eur");
    EXPECT_EQ(decoded.narrowed(3)->currencyCode, "EUR");
}

TEST(SpendSummary, peakAndAverage) {
    const auto withValues = [](std::vector<double> values, int64_t windowDays, double windowValue) {
        SpendSummary s;
        for (double v : values) {
            s.daily.push_back(DailySpend{Date{}, v, 0, std::nullopt});
        }
        s.windowDays = windowDays;
        s.windowValue = windowValue;
        return s;
    };
    EXPECT_EQ(withValues({}, 7, 70).peakDailyValue(), 0);
    EXPECT_EQ(withValues({3, 9, 9, 4}, 4, 25).peakDailyValue(), 9);
    EXPECT_EQ(withValues({-3, -1, -2}, 3, -6).peakDailyValue(), -1);
    EXPECT_EQ(withValues({}, 7, 70).averagePerDay(), 10);
    EXPECT_EQ(withValues({}, 0, 70).averagePerDay(), 0);
    EXPECT_EQ(withValues({}, -4, 70).averagePerDay(), 0);
}

// The interval form in zones whose clocks change inside the window: New York springs forward on
// 9 March 2025 (a 23-hour day), London falls back on 26 October 2025 (a 25-hour day).
struct ZoneCase {
    const char* zone;
    int year, month, day; // "today", a few days after the change
};

class SpendSummaryInterval : public ::testing::TestWithParam<ZoneCase> {
protected:
    void SetUp() override {
        const auto& p = GetParam();
        calendar = std::make_unique<Calendar>(calendarIn(p.zone));
        now = local(*calendar, p.year, p.month, p.day, 15, 30);
        // Ten days ending today, each entry at noon rather than midnight: days are matched by
        // their start, not by the exact instant.
        daily = series(10, [&](int i) { return dayStart(*calendar, now, i - 9).addingTimeInterval(12 * 3600); });
    }

    DateInterval window(int fromOffset, int toOffset) const {
        return SpendWindow::fixed(dayStart(*calendar, now, fromOffset), dayStart(*calendar, now, toOffset))
            .interval(now, *calendar);
    }

    std::unique_ptr<Calendar> calendar;
    Date now;
    std::vector<DailySpend> daily;
};

TEST_P(SpendSummaryInterval, aFullyPresentWeekAcrossTheClockChange) {
    const auto from = summary(daily, 10, std::nullopt);
    const auto narrowed = from.narrowed(SpendWindow::week().interval(now, *calendar), *calendar, now);
    ASSERT_TRUE(narrowed.has_value());
    EXPECT_EQ(narrowed->windowDays, 7);
    ASSERT_EQ(narrowed->daily.size(), 7u);
    EXPECT_EQ(narrowed->daily.front().value, 4);
    EXPECT_EQ(narrowed->windowValue, 4 + 5 + 6 + 7 + 8 + 9 + 10);
    EXPECT_EQ(narrowed->windowTokens, 10 * (4 + 5 + 6 + 7 + 8 + 9 + 10));
    EXPECT_EQ(narrowed->todayValue, 10);
    EXPECT_TRUE(narrowed->reportsToday);
    EXPECT_EQ(narrowed->metrics->front().value, 7);
    expectCarriedOver(*narrowed, from);
}

TEST_P(SpendSummaryInterval, windowsItCannotHonour) {
    EXPECT_EQ(summary({}, 10, true).narrowed(window(-6, 0), *calendar, now), std::nullopt);
    // Days that hold no entry at all.
    EXPECT_EQ(summary(daily, 10, true).narrowed(window(-40, -30), *calendar, now), std::nullopt);
    // Seven days of which only five are present.
    auto gappy = daily;
    gappy.erase(gappy.begin() + 5, gappy.begin() + 7);
    EXPECT_EQ(summary(gappy, 10, true).narrowed(window(-6, 0), *calendar, now), std::nullopt);
    // The window reaches two days before the series starts.
    EXPECT_EQ(summary(daily, 10, true).narrowed(window(-11, -5), *calendar, now), std::nullopt);
}

TEST_P(SpendSummaryInterval, aWindowEndingYesterdayHasNoToday) {
    const auto narrowed = summary(daily, 10, true).narrowed(window(-7, -1), *calendar, now);
    ASSERT_TRUE(narrowed.has_value());
    EXPECT_EQ(narrowed->windowDays, 7);
    EXPECT_EQ(narrowed->daily.back().value, 9);
    EXPECT_EQ(narrowed->todayValue, 0);
    EXPECT_FALSE(narrowed->reportsToday);
    EXPECT_EQ(narrowed->todayTokens, 50);
}

TEST_P(SpendSummaryInterval, todayComesFromTheSeriesOnlyWhenTheSummaryReportsIt) {
    const auto narrowed = summary(daily, 10, false).narrowed(window(-2, 0), *calendar, now);
    ASSERT_TRUE(narrowed.has_value());
    EXPECT_EQ(narrowed->todayValue, 10);
    EXPECT_FALSE(narrowed->reportsToday);
}

TEST_P(SpendSummaryInterval, theSameNowDecidesTodayAcrossMidnight) {
    // A window built one second before midnight and narrowed with that same instant keeps today,
    // even when the clock has already moved on to the next day.
    const Date lastSecond = dayStart(*calendar, now, 1).addingTimeInterval(-1);
    const Clock::ScopedOverride pinned(dayStart(*calendar, now, 1).addingTimeInterval(1));
    const auto interval = SpendWindow::today().interval(lastSecond, *calendar);
    const auto sameNow = summary(daily, 10, true).narrowed(interval, *calendar, lastSecond);
    ASSERT_TRUE(sameNow.has_value());
    EXPECT_EQ(sameNow->todayValue, 10);
    EXPECT_TRUE(sameNow->reportsToday);
    // The clock-reading form sees tomorrow and so finds no today in the window.
    const auto byClock = summary(daily, 10, true).narrowed(interval, *calendar);
    ASSERT_TRUE(byClock.has_value());
    EXPECT_EQ(byClock->todayValue, 0);
    EXPECT_FALSE(byClock->reportsToday);
}

INSTANTIATE_TEST_SUITE_P(Zones, SpendSummaryInterval,
                         ::testing::Values(ZoneCase{"America/New_York", 2025, 3, 12},
                                           ZoneCase{"Europe/London", 2025, 10, 29},
                                           ZoneCase{"America/Santiago", 2025, 9, 10}),
                         [](const auto& info) {
                             std::string name = info.param.zone;
                             for (char& c : name) {
                                 if (c == '/') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
} // namespace tw
