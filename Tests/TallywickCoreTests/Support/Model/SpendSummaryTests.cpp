// Spend summaries: the constructor's defaults and normalisation, and both narrowings, including
// windows that cross daylight-saving changes and day boundaries in pinned zones.
#include "Support/Model/SpendSummary.hpp"

#include "Config/SpendWindow.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

// What a fetch's window decides of today, and what the summary then stands for. A series of 30
// days ending today, values 1 to 30 (the 28th of December is 30, the 27th 29, the 20th 22), and a
// report without days totalling 999, fetched at 15:00 on the 28th in Berlin.
TEST(SpendSummary, aFetchCountsTodayOnlyWhereItsWindowHoldsToday) {
    using Span = SpendSummary::Reading::Span;
    const Calendar berlin = calendarIn("Europe/Berlin");
    const Date now = local(berlin, 2026, 12, 28, 15);
    const auto day = [&](int d) { return local(berlin, 2026, 12, d); };
    const auto days = [&](int first, int last) {
        return DateInterval(day(first), local(berlin, 2026, 12, last, 23, 59, 59));
    };
    const auto month = [&] {
        return DateInterval(local(berlin, 2026, 11, 29), local(berlin, 2026, 12, 28, 23, 59, 59));
    };
    const std::vector<DailySpend> toToday = series(30, [&](int i) { return local(berlin, 2026, 11, 29 + i); });
    std::vector<DailySpend> toYesterday(toToday.begin(), toToday.end() - 1);

    struct Case {
        const char* name;
        SpendSummary from;
        DateInterval window;
        bool reportsToday;
        SpendSummary::Reading reading;
    };
    const std::vector<Case> cases = {
        {"a series over today alone",
         summary(toToday, 30, std::nullopt),
         days(28, 28),
         true,
         {5, Span::today, 1, {}, {}}},
        {"a series over 30 days to today",
         summary(toToday, 30, std::nullopt),
         month(),
         true,
         {5, Span::today, 1, {}, {}}},
        {"a series read for yesterday",
         summary(toToday, 30, std::nullopt),
         days(27, 27),
         false,
         {29, Span::yesterday, 1, day(27), day(27)}},
        {"a series read for one past day",
         summary(toToday, 30, std::nullopt),
         days(20, 20),
         false,
         {22, Span::day, 1, day(20), day(20)}},
        {"a series read for a past week",
         summary(toToday, 30, std::nullopt),
         days(20, 26),
         false,
         {22 + 23 + 24 + 25 + 26 + 27 + 28, Span::range, 7, day(20), day(26)}},
        {"a series that lags a day",
         summary(toYesterday, 29, std::nullopt),
         month(),
         false,
         {999, Span::lastDays, 29, {}, {}}},
        {"a report of today alone", summary({}, 1, false), days(28, 28), true, {999, Span::today, 1, {}, {}}},
        {"a report of yesterday",
         summary({}, 1, false),
         days(27, 27),
         false,
         {999, Span::yesterday, 1, day(27), day(27)}},
        {"a report of a past range",
         summary({}, 7, false),
         days(20, 26),
         false,
         {999, Span::range, 7, day(20), day(26)}},
        {"a report over 30 days",
         summary({}, 30, false),
         month(),
         false,
         {999, Span::lastDays, 30, local(berlin, 2026, 11, 29), day(28)}},
        {"today read on its own over 30 days", summary({}, 30, true), month(), true, {5, Span::today, 1, {}, {}}},
        {"today read on its own for yesterday",
         summary({}, 1, true),
         days(27, 27),
         false,
         {999, Span::yesterday, 1, day(27), day(27)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpendSummary fetched = c.from.forWindow(c.window, now, berlin);
        EXPECT_EQ(fetched.reportsToday, c.reportsToday);
        EXPECT_EQ(fetched.reading(now, berlin), c.reading);
        EXPECT_EQ(fetched.reportedToday(now, berlin).has_value(), c.reportsToday);
        // What is today's stays today's through a one-day cut; nothing else gives one. (A report
        // over many days with today read on its own has no day to cut.)
        if (!c.from.daily.empty() || c.from.windowDays == 1) {
            EXPECT_EQ(fetched.narrowed(1).has_value(), c.reportsToday);
        }
    }
}

// The days a fetch asked for travel with the summary: after midnight its today is yesterday, and a
// record without them (written before they were kept, or from a service whose figures ignore the
// window) never calls a report without days today's, whatever its length.
TEST(SpendSummary, todayIsTodayOnlyWhileTheFetchedDaysHoldIt) {
    using Span = SpendSummary::Reading::Span;
    const Calendar berlin = calendarIn("Europe/Berlin");
    const Date evening = local(berlin, 2026, 12, 27, 23, 50);
    const Date morning = local(berlin, 2026, 12, 28, 0, 10);
    const SpendSummary lateReport =
        summary({}, 1, false)
            .forWindow(DateInterval(local(berlin, 2026, 12, 27), local(berlin, 2026, 12, 27, 23, 59, 59)), evening,
                       berlin);
    EXPECT_EQ(lateReport.reportedToday(evening, berlin), 999);
    EXPECT_FALSE(lateReport.reportedToday(morning, berlin));
    EXPECT_EQ(lateReport.reading(morning, berlin).span, Span::yesterday);

    for (const int64_t windowDays : {1, 30}) {
        SCOPED_TRACE(windowDays);
        const SpendSummary unplaced = summary({}, windowDays, false);
        EXPECT_FALSE(unplaced.reportedToday(morning, berlin));
        EXPECT_EQ(unplaced.reading(morning, berlin), (SpendSummary::Reading{999, Span::lastDays, windowDays, {}, {}}));
        EXPECT_FALSE(unplaced.narrowed(1));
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

TEST_P(SpendSummaryInterval, entriesAtTheFirstAndLastInstantOfTheirDaysStayOnThem) {
    // Alternately at the day's first instant and one second before the next day begins, so that an
    // entry shifted by the slightest amount would land on a neighbouring day.
    const auto edges = series(10, [&](int i) {
        return i % 2 == 0 ? dayStart(*calendar, now, i - 9) : dayStart(*calendar, now, i - 8).addingTimeInterval(-1);
    });
    const auto narrowed = summary(edges, 10, true).narrowed(window(-6, 0), *calendar, now);
    ASSERT_TRUE(narrowed.has_value());
    ASSERT_EQ(narrowed->daily.size(), 7u);
    EXPECT_EQ(narrowed->daily.front().value, 4);
    EXPECT_EQ(narrowed->windowValue, 4 + 5 + 6 + 7 + 8 + 9 + 10);
    EXPECT_EQ(narrowed->todayValue, 10);
    EXPECT_TRUE(narrowed->reportsToday);
    // A window of the two days before: the last second of its last day is in, today's first is out.
    const auto before = summary(edges, 10, true).narrowed(window(-2, -1), *calendar, now);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->windowValue, 8 + 9);
    EXPECT_FALSE(before->reportsToday);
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

// --- JSON ---

JSONEncoder isoEncoder() {
    JSONEncoder encoder;
    encoder.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::iso8601;
    return encoder;
}

JSONDecoder isoDecoder() {
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
    return decoder;
}

// Every optional part present, nested records included, dates on whole seconds.
SpendSummary fullSummary() {
    std::vector<DailySpend> days = {
        {Date{760000000}, 1.25, 100, std::map<std::string, double>{{"orders", 2}, {"visits", 8}}},
        {Date{760086400}, 0, 0, std::nullopt},
    };
    return SpendSummary(
        UsageUnit::usd, 0, 0, 1.25, 100, 2, std::string("Pro plan"), "Top product", std::move(days), "Charges", false,
        true, true, std::nullopt, "gbp",
        std::vector<SpendMetric>{{"orders", "Orders", 2, SpendMetric::Kind::count, std::nullopt},
                                 {"conversion", "Conversion", 0.25, SpendMetric::Kind::percent,
                                  std::vector<std::string>{"orders", "visits"}}},
        std::vector<RecentActivity>{
            RecentActivity("ch_1", "Payment", "alice@example.com", 19.99, "gbp", Date{760050000},
                           RecentActivity::Kind::newSubscription, 19.99),
            RecentActivity("ch_2", "Refund", "", -5, "gbp", Date{760060000}, RecentActivity::Kind::refund)},
        RevenuePulse{1200.5, 42, std::vector<double>(24, 1.5), 30.0});
}

nlohmann::json encodedFull() {
    return nlohmann::json::parse(isoEncoder().encode(fullSummary()));
}

// The JSON pointer of a coding path ("daily.Index 1.tokens" is "/daily/1/tokens").
nlohmann::json::json_pointer pointer(const std::string& path) {
    std::string text;
    std::string part;
    auto flush = [&] {
        text += "/" + (part.rfind("Index ", 0) == 0 ? part.substr(6) : part);
        part.clear();
    };
    for (char c : path) {
        if (c == '.') {
            flush();
        } else {
            part += c;
        }
    }
    flush();
    return nlohmann::json::json_pointer(text);
}

TEST(SpendSummary, jsonRoundTripsEveryField) {
    const auto original = fullSummary();
    EXPECT_EQ(isoDecoder().decode<SpendSummary>(isoEncoder().encode(original)), original);

    // Dates in the coder's form: fractions survive the number form exactly.
    auto fractional = original;
    fractional.daily[0].day = Date{760000000.123456};
    fractional.recent->front().at = Date{-12.5};
    EXPECT_EQ(JSONDecoder().decode<SpendSummary>(JSONEncoder().encode(fractional)), fractional);
}

// The fetched days are written where known and optional to read, so records written before they
// were kept still decode, as summaries that know no days.
TEST(SpendSummary, jsonKeepsTheFetchedDaysAndReadsRecordsWithoutThem) {
    SpendSummary placed = fullSummary();
    placed.fetchedDays = SpendSummary::Days{Date{760000000}, Date{760086400}};
    const std::string text = isoEncoder().encode(placed);
    const nlohmann::json written = nlohmann::json::parse(text);
    EXPECT_EQ(written["fetchedDays"],
              (nlohmann::json{{"first", "2025-01-31T07:06:40Z"}, {"last", "2025-02-01T07:06:40Z"}}));
    EXPECT_EQ(isoDecoder().decode<SpendSummary>(text), placed);

    nlohmann::json older = written;
    older.erase("fetchedDays");
    EXPECT_EQ(isoDecoder().decode<SpendSummary>(older.dump()), fullSummary());
    EXPECT_FALSE(encodedFull().contains("fetchedDays"));
}

TEST(SpendSummary, jsonWritesFieldsInDeclarationOrderAndOmitsAbsentOptionals) {
    // An ordered parse keeps the keys in the order they were written.
    std::vector<std::string> keys;
    const auto ordered = nlohmann::ordered_json::parse(isoEncoder().encode(fullSummary()));
    for (const auto& item : ordered.items()) {
        keys.push_back(item.key());
    }
    const std::vector<std::string> declared = {
        "unit",          "todayValue",    "todayTokens",  "windowValue", "windowTokens", "windowDays",
        "topLabel",      "topLabelTitle", "daily",        "source",      "isEstimate",   "isApproximate",
        "reportsTokens", "reportsToday",  "currencyCode", "metrics",     "recent",       "pulse"};
    EXPECT_EQ(keys, declared);

    auto bare = fullSummary();
    bare.topLabel.reset();
    bare.metrics.reset();
    bare.recent.reset();
    bare.pulse.reset();
    bare.daily[0].metrics.reset();
    const auto json = nlohmann::json::parse(isoEncoder().encode(bare));
    for (const char* key : {"topLabel", "metrics", "recent", "pulse"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    EXPECT_FALSE(json["daily"][0].contains("metrics"));
    EXPECT_EQ(isoDecoder().decode<SpendSummary>(json.dump()), bare);

    // Absent parts of a pulse and an event are omitted too.
    EXPECT_EQ(JSONEncoder().encode(RevenuePulse{}), "{}");
    EXPECT_FALSE(json.contains("mrrDelta"));
}

TEST(SpendSummary, jsonKeepsStoredSpellingsAndFlags) {
    auto json = encodedFull();
    json["currencyCode"] = "eur";
    json["recent"][0]["currencyCode"] = "usd";
    json["reportsToday"] = false;
    json["unknownKey"] = {{"anything", 1}};
    json["daily"][0]["note"] = "ignored";
    const auto decoded = isoDecoder().decode<SpendSummary>(json.dump());
    EXPECT_EQ(decoded.currencyCode, "eur");
    EXPECT_EQ(decoded.recent->front().currencyCode, "usd");
    // Taken from its key, not from whether the series is empty.
    EXPECT_FALSE(decoded.reportsToday);
    EXPECT_EQ(decoded.daily.size(), 2u);

    json["topLabel"] = nullptr;
    json["pulse"] = nullptr;
    json["recent"][0]["mrrDelta"] = nullptr;
    const auto withNulls = isoDecoder().decode<SpendSummary>(json.dump());
    EXPECT_EQ(withNulls.topLabel, std::nullopt);
    EXPECT_EQ(withNulls.pulse, std::nullopt);
    EXPECT_EQ(withNulls.recent->front().mrrDelta, std::nullopt);
}

TEST(SpendSummary, jsonRequiresEveryNonOptionalKey) {
    struct Case {
        std::string removed; // coding path of the key taken out
        std::string objectPath;
    };
    const std::vector<Case> cases = {
        {"unit", ""},
        {"todayValue", ""},
        {"todayTokens", ""},
        {"windowValue", ""},
        {"windowTokens", ""},
        {"windowDays", ""},
        {"topLabelTitle", ""},
        {"daily", ""},
        {"source", ""},
        {"isEstimate", ""},
        {"isApproximate", ""},
        {"reportsTokens", ""},
        {"reportsToday", ""},
        {"currencyCode", ""},
        {"daily.Index 1.day", "daily.Index 1"},
        {"daily.Index 1.value", "daily.Index 1"},
        {"daily.Index 1.tokens", "daily.Index 1"},
        {"metrics.Index 1.id", "metrics.Index 1"},
        {"metrics.Index 0.title", "metrics.Index 0"},
        {"metrics.Index 0.value", "metrics.Index 0"},
        {"metrics.Index 0.kind", "metrics.Index 0"},
        {"recent.Index 1.id", "recent.Index 1"},
        {"recent.Index 0.title", "recent.Index 0"},
        {"recent.Index 0.detail", "recent.Index 0"},
        {"recent.Index 0.amount", "recent.Index 0"},
        {"recent.Index 0.currencyCode", "recent.Index 0"},
        {"recent.Index 0.at", "recent.Index 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        auto json = encodedFull();
        const auto where = pointer(c.removed);
        json[where.parent_pointer()].erase(where.back());
        try {
            isoDecoder().decode<SpendSummary>(json.dump());
            ADD_FAILURE() << "decoded without " << c.removed;
        } catch (const DecodingError& error) {
            EXPECT_TRUE(error.isKeyNotFound()) << error.debugDescription();
            ASSERT_TRUE(error.key().has_value());
            EXPECT_EQ(error.key()->stringValue, where.back());
            EXPECT_EQ(error.codingPathText(), c.objectPath.empty() ? "root" : c.objectPath);
        }
    }
}

TEST(SpendSummary, jsonRejectsWrongTypesAndUnknownTexts) {
    enum class Fails { typeMismatch, valueNotFound, dataCorrupted };
    struct Case {
        std::string path;
        nlohmann::json value;
        Fails fails;
    };
    const std::vector<Case> cases = {
        {"unit", "USD", Fails::dataCorrupted},
        {"unit", 2, Fails::typeMismatch},
        {"windowDays", 1.5, Fails::dataCorrupted},
        {"todayTokens", "12", Fails::typeMismatch},
        {"todayTokens", nullptr, Fails::valueNotFound},
        {"isEstimate", 1, Fails::typeMismatch},
        {"currencyCode", nlohmann::json::array(), Fails::typeMismatch},
        {"topLabel", 7, Fails::typeMismatch}, // an optional that is present must still be right
        {"metrics", "none", Fails::typeMismatch},
        {"daily.Index 0.metrics", nlohmann::json::array({1}), Fails::typeMismatch},
        {"daily.Index 0.metrics.orders", "2", Fails::typeMismatch},
        {"metrics.Index 0.kind", "ratio", Fails::dataCorrupted},
        {"metrics.Index 1.ratioOf", "orders/visits", Fails::typeMismatch},
        {"recent.Index 0.kind", "chargeback", Fails::dataCorrupted},
        {"recent.Index 0.kind", 3, Fails::typeMismatch},
        {"pulse.activeSubscriptions", 4.5, Fails::dataCorrupted},
        {"pulse.hourlyToday.Index 3", "x", Fails::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto json = encodedFull();
        json[pointer(c.path)] = c.value;
        try {
            isoDecoder().decode<SpendSummary>(json.dump());
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.isTypeMismatch(), c.fails == Fails::typeMismatch) << error.debugDescription();
            EXPECT_EQ(error.isValueNotFound(), c.fails == Fails::valueNotFound) << error.debugDescription();
            EXPECT_EQ(error.isDataCorrupted(), c.fails == Fails::dataCorrupted) << error.debugDescription();
            EXPECT_EQ(error.codingPathText(), c.path);
        }
    }
}

TEST(SpendSummary, jsonReadsAMissingOrNullEventKindAsAPayment) {
    // The one default of the usage records. The second event is a refund when encoded.
    auto withNull = encodedFull()["recent"][1];
    withNull["kind"] = nullptr;
    auto missing = encodedFull()["recent"][1];
    missing.erase("kind");
    EXPECT_EQ(isoDecoder().decode<RecentActivity>(withNull.dump()).kind, RecentActivity::Kind::payment);
    EXPECT_EQ(isoDecoder().decode<RecentActivity>(missing.dump()).kind, RecentActivity::Kind::payment);
    EXPECT_EQ(isoDecoder().decode<RecentActivity>(encodedFull()["recent"][1].dump()).kind,
              RecentActivity::Kind::refund);
}

} // namespace
} // namespace tw
