// Spend, revenue or traffic figures over a window of calendar days: today, the window total, a
// daily series, the leading contributor, extra metrics, and for revenue accounts an activity feed
// and live figures. Views that show a shorter window than the provider reported narrow it.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/DailySpend.hpp"
#include "Support/Model/RecentActivity.hpp"
#include "Support/Model/RevenuePulse.hpp"
#include "Support/Model/SpendMetric.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class Calendar;

struct SpendSummary {
    UsageUnit unit = UsageUnit::usd;
    double todayValue = 0;
    // Token counts are meaningful only when `reportsTokens`.
    int64_t todayTokens = 0;
    double windowValue = 0;
    int64_t windowTokens = 0;
    int64_t windowDays = 0;
    std::optional<std::string> topLabel;
    // Caption of `topLabel`, such as "Top model".
    std::string topLabelTitle;
    // Oldest day first, one entry per calendar day of the window, quiet days present with 0.
    // When `reportsToday` is set the last entry is today.
    std::vector<DailySpend> daily;
    std::string source;
    bool isEstimate = false;
    bool isApproximate = false;
    bool reportsTokens = false;
    // The service gave a figure for today (`todayValue`); a fetch keeps it only where the days it
    // asked for hold today (`forWindow`).
    bool reportsToday = false;
    // Upper case when built by the constructor; decoding keeps the stored spelling.
    std::string currencyCode;
    std::optional<std::vector<SpendMetric>> metrics;
    std::optional<std::vector<RecentActivity>> recent;
    std::optional<RevenuePulse> pulse;

    // The calendar days a fetch asked its service for, each as the start of its day. Absent where
    // the figures do not follow the spend window (a bill for the month so far, local logs) and in
    // records written before it was kept; those read by `windowDays` alone.
    struct Days {
        Date first;
        Date last;

        bool operator==(const Days&) const = default;
    };
    std::optional<Days> fetchedDays;

    // For decoding, which keeps every field as stored.
    SpendSummary() = default;
    // `reportsToday` left unset means "the series is not empty". The currency code is upper-cased.
    SpendSummary(UsageUnit unit, double todayValue, int64_t todayTokens, double windowValue, int64_t windowTokens,
                 int64_t windowDays, std::optional<std::string> topLabel, std::string topLabelTitle,
                 std::vector<DailySpend> daily, std::string source, bool isEstimate, bool isApproximate,
                 bool reportsTokens, std::optional<bool> reportsToday, std::string_view currencyCode,
                 std::optional<std::vector<SpendMetric>> metrics = std::nullopt,
                 std::optional<std::vector<RecentActivity>> recent = std::nullopt,
                 std::optional<RevenuePulse> pulse = std::nullopt);

    bool operator==(const SpendSummary&) const = default;

    // Every field under its own name. `topLabel`, `metrics`, `recent`, `pulse` and `fetchedDays` are
    // written only when present; every other key is required, with no defaults for older documents.
    // Decoding bypasses the constructor: the currency code keeps its stored spelling.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static SpendSummary decode(const JSONDecoder::KeyedContainer& c);

    // This summary as the answer to a fetch of `window`, which every strategy that reads the spend
    // window passes its summary through. It records the window's days, and keeps `reportsToday`
    // only where the window holds today: for a series, where its last day is today as well; for a
    // report without days, where the strategy read today's figure on its own or the window is
    // today alone, whose total is then today's. A window that ends before today (yesterday, a past
    // range) never reports today, whatever the series holds.
    SpendSummary forWindow(const DateInterval& window, Date now, const Calendar& calendar) const;

    // What the service said of today: today's value where it reported today and the days it was
    // asked for still hold today at `now`; absent otherwise, so a 0 it never reported does not read
    // as a quiet day and a figure fetched before midnight is not called today's after it.
    std::optional<double> reportedToday(Date now, const Calendar& calendar) const;
    std::optional<double> reportedToday() const;

    // The one figure the summary stands for where a surface shows a single figure of it, with the
    // days it covers: today's where the service reported today; else the total of the days fetched
    // (the series cut to them where it holds them all); else the window's over its day count.
    struct Reading {
        enum class Span : uint8_t {
            today,
            yesterday,
            // One day before yesterday: `first`.
            day,
            // The `days` days up to today.
            lastDays,
            // The days from `first` to `last`, ending before today.
            range,
        };
        double value = 0;
        Span span = Span::today;
        int64_t days = 1;
        Date first;
        Date last;

        bool isToday() const { return span == Span::today; }
        bool operator==(const Reading&) const = default;
    };
    Reading reading(Date now, const Calendar& calendar) const;
    Reading reading() const;
    // The window's total over the days it covers, today's figure or not: what `reading` gives
    // where the service did not report today.
    Reading windowReading(Date now, const Calendar& calendar) const;

    // The last `days` days of the series, or absent when the series cannot honour them. A count at
    // or beyond the window gives this summary unchanged; one day needs a reported today (a report
    // of today alone is one, its fetch having marked it so).
    std::optional<SpendSummary> narrowed(int64_t days) const;

    // The calendar days of `interval`, or absent when any of them is missing from the series.
    // `now` decides which kept day is today; pass the same `now` the interval was built from, so
    // that a window built just before midnight and narrowed just after still agrees with itself.
    std::optional<SpendSummary> narrowed(const DateInterval& interval, const Calendar& calendar) const;
    std::optional<SpendSummary> narrowed(const DateInterval& interval, const Calendar& calendar, Date now) const;

    // The largest daily value; 0 for an empty series.
    double peakDailyValue() const;
    // The window total per day; 0 when the window covers no day.
    double averagePerDay() const;
};

} // namespace tw
