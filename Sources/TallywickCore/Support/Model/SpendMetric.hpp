// An extra named figure of a spend summary's window (orders, refunds, page views, an average sale),
// optionally kept per day in the daily series so that it can be recomputed for a shorter window.
#pragma once

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONRawEnum.hpp"
#include "Support/Model/DailySpend.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct SpendMetric {
    // How `value` is read: an amount, a count, a fraction (0.25 for 25 percent) or seconds.
    enum class Kind : uint8_t { money, count, percent, duration };

    std::string id;
    std::string title;
    double value = 0;
    Kind kind = Kind::count;
    // For a ratio metric, exactly two metric ids: numerator first, denominator second.
    std::optional<std::vector<std::string>> ratioOf;

    bool operator==(const SpendMetric&) const = default;

    void encode(JSONEncoder::KeyedContainer& c) const;
    static SpendMetric decode(const JSONDecoder::KeyedContainer& c);

    // Each id mapped to 0, once per distinct id; readers seed every day's metrics map from it.
    static std::map<std::string, double> zeros(std::span<const std::string> ids);

    // The metrics recomputed over `slice`. `all` is the full series and only decides whether a
    // metric is carried per day at all: a metric no day carries keeps its window value, and a
    // ratio whose numerator or denominator no day carries cannot be recomputed and is dropped.
    static std::optional<std::vector<SpendMetric>> narrow(const std::optional<std::vector<SpendMetric>>& metrics,
                                                          std::span<const DailySpend> all,
                                                          std::span<const DailySpend> slice);

    // The window totals of per-day metrics over `days`; an absent list gives an empty one.
    static std::vector<SpendMetric> totals(const std::optional<std::vector<SpendMetric>>& metrics,
                                           std::span<const DailySpend> days);

    // Whether the metric can be drawn as a daily chart: never a ratio (the per-day quotient would
    // mislead), otherwise when some day carries it.
    bool isCharted(std::span<const DailySpend> days) const;
};

namespace detail {

struct SpendMetricKindRow {
    SpendMetric::Kind value;
    std::string_view raw;
};

template <> struct RawCases<SpendMetric::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<SpendMetricKindRow, 4> rows{{
        {SpendMetric::Kind::money, "money"},
        {SpendMetric::Kind::count, "count"},
        {SpendMetric::Kind::percent, "percent"},
        {SpendMetric::Kind::duration, "duration"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

} // namespace tw
