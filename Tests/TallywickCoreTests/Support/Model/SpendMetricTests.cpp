// Window metrics recomputed from per-day values: which metrics are summed, which keep their value,
// and which ratios must be dropped because the days cannot rebuild them.
#include "Support/Model/SpendMetric.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// Checks how window metrics are rebuilt from the values stored per day. The helpers make days,
// plain metrics and ratios, and series supplies a shared set of four days. Narrowing takes two day
// lists: the full one decides whether a metric is carried at all, and the slice supplies the sums.
// Totals, zero maps, charting and the raw texts of the kinds are covered after it.
DailySpend day(double t, std::optional<std::map<std::string, double>> metrics) {
    return DailySpend{Date{t * 86400}, 0, 0, std::move(metrics)};
}

// The empty braces leave the ratio list absent, which is what makes the metric plain. An empty
// list passed to ratio is present, and still marks a ratio.
SpendMetric plain(std::string id, double value) {
    return SpendMetric{id, id + " title", value, SpendMetric::Kind::count, {}};
}

SpendMetric ratio(std::string id, std::vector<std::string> of, double value) {
    return SpendMetric{id, id + " title", value, SpendMetric::Kind::percent, std::move(of)};
}

// Three days: orders on all three, visits on the last two, refunds only on the first, and one
// day whose map is present but empty.
const std::vector<DailySpend>& series() {
    // Static, so that spans taken over the days stay valid after the call returns.
    static const std::vector<DailySpend> days = {
        day(0, std::map<std::string, double>{{"orders", 2}, {"refunds", 1}, {"visits", 0}}),
        day(1, std::map<std::string, double>{{"orders", 1}, {"visits", 4}}),
        day(2, std::map<std::string, double>{{"orders", 2}, {"visits", 8}}),
        day(3, std::map<std::string, double>{}),
    };
    return days;
}

TEST(SpendMetric, narrowRecomputesOverTheSlice) {
    const std::span<const DailySpend> all(series());
    // Over these two days orders sum to 1 + 2 = 3 and visits to 4 + 8 = 12, which are the figures
    // the expected values below are built from.
    const auto lastTwo = all.subspan(1, 2);
    // This day has visits of 0, giving a denominator that is carried but sums to zero.
    const auto firstOnly = all.first(1);

    struct Case {
        const char* name;
        std::vector<SpendMetric> metrics;
        std::span<const DailySpend> all;
        std::span<const DailySpend> slice;
        std::vector<SpendMetric> expected;
    };
    // Conversion becomes 3 / 12 = 0.25, a fraction and not 25, and the old 0.9 is discarded. A
    // zero denominator gives 0, whereas an id that no day carries drops the ratio. Only a list of
    // exactly two ids is divided: the one-id ratio "orders" takes the sum 3 of its own id and
    // keeps its list.
    const std::vector<Case> cases = {
        {"a plain metric sums the slice", {plain("orders", 99)}, all, lastTwo, {plain("orders", 3)}},
        {"a metric no day carries keeps its window value",
         {plain("pageviews", 42)},
         all,
         lastTwo,
         {plain("pageviews", 42)}},
        {"a metric carried only outside the slice sums to 0",
         {plain("refunds", 5)},
         all,
         lastTwo,
         {plain("refunds", 0)}},
        {"with no days at all, plain metrics keep their value", {plain("orders", 7)}, {}, {}, {plain("orders", 7)}},
        {"a ratio is the plain quotient of the slice sums",
         {ratio("conversion", {"orders", "visits"}, 0.9)},
         all,
         lastTwo,
         {ratio("conversion", {"orders", "visits"}, 0.25)}},
        {"a ratio with a zero denominator over the slice is 0",
         {ratio("conversion", {"orders", "visits"}, 0.9)},
         all,
         firstOnly,
         {ratio("conversion", {"orders", "visits"}, 0)}},
        {"a ratio whose denominator no day carries is dropped",
         {ratio("r", {"orders", "sessions"}, 0.5)},
         all,
         lastTwo,
         {}},
        {"a ratio whose numerator no day carries is dropped", {ratio("r", {"sales", "visits"}, 0.5)}, all, lastTwo, {}},
        {"a ratio over no days is dropped", {ratio("r", {"orders", "visits"}, 0.5)}, {}, {}, {}},
        {"a one-id ratio is narrowed as a plain metric by its own id",
         {ratio("orders", {"visits"}, 50)},
         all,
         lastTwo,
         {ratio("orders", {"visits"}, 3)}},
        {"a three-id ratio is narrowed as a plain metric too",
         {ratio("nothing", {"a", "b", "c"}, 8)},
         all,
         lastTwo,
         {ratio("nothing", {"a", "b", "c"}, 8)}},
        {"order is kept around a dropped ratio",
         {plain("orders", 0), ratio("r", {"orders", "missing"}, 1), plain("visits", 0)},
         all,
         lastTwo,
         {plain("orders", 3), plain("visits", 12)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto narrowed = SpendMetric::narrow(c.metrics, c.all, c.slice);
        // An absent result would make the dereference below invalid, so the test stops here.
        ASSERT_TRUE(narrowed.has_value());
        EXPECT_EQ(*narrowed, c.expected);
    }
}

// Narrowing keeps an absent list apart from an empty one, while totals return an empty list for
// both. Over all four days orders are 2 + 1 + 2 = 5 and visits 4 + 8 = 12, hence the ratio 5/12.
TEST(SpendMetric, narrowAndTotalsOfAbsentAndEmptyLists) {
    EXPECT_EQ(SpendMetric::narrow(std::nullopt, series(), series()), std::nullopt);
    EXPECT_EQ(SpendMetric::narrow(std::vector<SpendMetric>{}, series(), series()), std::vector<SpendMetric>{});
    EXPECT_EQ(SpendMetric::totals(std::nullopt, series()), std::vector<SpendMetric>{});
    // Totals take the given days as both the full series and the slice.
    EXPECT_EQ(SpendMetric::totals(std::vector<SpendMetric>{plain("orders", 0), ratio("c", {"orders", "visits"}, 0)},
                                  series()),
              (std::vector<SpendMetric>{plain("orders", 5), ratio("c", {"orders", "visits"}, 5.0 / 12.0)}));
}

TEST(SpendMetric, zerosGivesOneKeyPerDistinctId) {
    // The repeated id collapses into one key, so three ids give two entries.
    const std::vector<std::string> ids = {"a", "b", "a"};
    EXPECT_EQ(SpendMetric::zeros(ids), (std::map<std::string, double>{{"a", 0.0}, {"b", 0.0}}));
    EXPECT_TRUE(SpendMetric::zeros({}).empty());
}

// One day carrying the id is enough, as refunds shows, and the metric's own value plays no part.
TEST(SpendMetric, isChartedOnlyForCarriedNonRatioMetrics) {
    struct Case {
        SpendMetric metric;
        bool charted;
    };
    const std::vector<Case> cases = {
        {plain("visits", 0), true},
        {plain("refunds", 0), true},
        {plain("pageviews", 0), false},
        {ratio("conversion", {"orders", "visits"}, 0), false},
        // A ratio is never charted, whatever its length, even when its own id is carried.
        {ratio("orders", {"visits"}, 0), false},
        {ratio("orders", {}, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric.id);
        EXPECT_EQ(c.metric.isCharted(series()), c.charted);
    }
    // With no days nothing is carried, so even a plain metric is not charted.
    EXPECT_FALSE(plain("orders", 0).isCharted({}));
}

TEST(SpendMetric, kindRawTexts) {
    const std::vector<std::pair<SpendMetric::Kind, std::string_view>> table = {
        {SpendMetric::Kind::money, "money"},
        {SpendMetric::Kind::count, "count"},
        {SpendMetric::Kind::percent, "percent"},
        {SpendMetric::Kind::duration, "duration"},
    };
    // Stops before the loop indexes past the cases, and fails when a kind is added without a row
    // here.
    ASSERT_EQ(allCases<SpendMetric::Kind>().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(allCases<SpendMetric::Kind>()[i], table[i].first);
        EXPECT_EQ(fromRaw<SpendMetric::Kind>(table[i].second), table[i].first);
    }
    // Raw texts are case-sensitive, and "ratio" is not a kind: a ratio is marked by its id list.
    EXPECT_EQ(fromRaw<SpendMetric::Kind>("Money"), std::nullopt);
    EXPECT_EQ(fromRaw<SpendMetric::Kind>("ratio"), std::nullopt);
}

} // namespace
} // namespace tw
