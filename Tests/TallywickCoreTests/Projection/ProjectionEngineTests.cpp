// Burn-rate projections over history samples.
#include "Projection/ProjectionEngine.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// Seconds in an hour, the unit that date intervals are added in.
constexpr double hour = 3600;
// A fixed instant, handed to the engine as its current time, so results do not depend on when the
// tests run.
const Date now = Date::fromTimeIntervalSinceReferenceDate(780000000);

// Positive values lie ahead and negative ones in the past; fractions work, as in 4.01 hours.
Date hoursFromNow(double hours) {
    return now.addingTimeInterval(hours * hour);
}

// Leaves limit, remaining and reset unset when they are passed empty, because the engine chooses
// its method by which of them exist.
UsageSnapshot snapshot(double used, std::optional<double> limit, std::optional<double> remaining,
                       std::optional<Date> resetsAt = std::nullopt) {
    UsageSnapshot s;
    s.used = used;
    s.limit = limit;
    s.remaining = remaining;
    s.resetsAt = resetsAt;
    s.fetchedAt = now;
    return s;
}

// Time counts backwards here: a larger hoursAgo is an older sample, and 0 falls exactly on now.
HistorySample sample(double hoursAgo, double used, std::optional<double> remaining = std::nullopt,
                     std::optional<Date> resetsAt = std::nullopt) {
    // A limit on every sample that would change the results if it were read.
    return HistorySample(hoursFromNow(-hoursAgo), used, 1e9, remaining, resetsAt);
}

// Reduces samples to one number apiece. The tables give the samples of a row distinct used values,
// so the list shows both which were kept and in what order.
std::vector<double> usedOf(const std::vector<HistorySample>& samples) {
    std::vector<double> out;
    for (const auto& s : samples) {
        out.push_back(s.used);
    }
    return out;
}

TEST(ProjectionEngine, currentCycleKeepsTheRunAfterTheLastOtherCycleAndTheLastDrop) {
    const Date reset = hoursFromNow(10);
    struct Case {
        std::string name;
        std::optional<Date> snapshotReset;
        std::vector<HistorySample> history;
        std::vector<double> used;
    };
    // A reset may differ by up to 60 s and still be the same cycle; at 61 s that sample and those
    // before it go. A sample with no reset passes. Falling from 5.0003 to 5.0001 starts a new run
    // at 5.0001, whereas 5.0001 to 5.00005 is treated as noise and the run continues.
    const std::vector<Case> table{
        {"sorted by time, equal times keep their order",
         std::nullopt,
         {sample(1, 3), sample(3, 1), sample(2, 2), sample(2, 2.5)},
         {1, 2, 2.5, 3}},
        {"61 s off the snapshot's reset drops that sample and all before it",
         reset,
         {sample(4, 1, {}, reset), sample(3, 2, {}, reset.addingTimeInterval(61)), sample(2, 3, {}, reset),
          sample(1, 4)},
         {3, 4}},
        {"60 s off either way is the same cycle",
         reset,
         {sample(3, 1, {}, reset.addingTimeInterval(-60)), sample(2, 2, {}, reset.addingTimeInterval(60)),
          sample(1, 3, {}, reset)},
         {1, 2, 3}},
        {"without a snapshot reset every sample's reset passes",
         std::nullopt,
         {sample(2, 1, {}, hoursFromNow(-50)), sample(1, 2, {}, hoursFromNow(90))},
         {1, 2}},
        {"a drop of 0.0002 restarts the run",
         std::nullopt,
         {sample(3, 5), sample(2, 5.0003), sample(1, 5.0001), sample(0, 6)},
         {5.0001, 6}},
        {"a drop of 0.00005 does not",
         std::nullopt,
         {sample(3, 5), sample(2, 5.0001), sample(1, 5.00005)},
         {5, 5.0001, 5.00005}},
        {"no history", reset, {}, {}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // Just the reset varies between rows. The used value of 0 lies below the samples, so the
        // rows also show that the snapshot itself does not count as a drop.
        const auto snap = snapshot(0, 100, std::nullopt, c.snapshotReset);
        EXPECT_EQ(usedOf(ProjectionEngine::currentCycleSamples(snap, c.history)), c.used);
    }
}

TEST(ProjectionEngine, projectsFromTheCurrentCycle) {
    struct Case {
        std::string name;
        UsageSnapshot snapshot;
        std::vector<HistorySample> history;
        Projection expected;
    };
    // Listed newest first, so the engine has to sort it. Used rises by 20 in the 2 h between the
    // samples, which is 10 an hour or 240 a day. The rate spans the samples, not the time up to
    // now; counted over 4 h it would be 120.
    const std::vector<HistorySample> balanceFalling{sample(2, 20, 80), sample(4, 0, 100)};
    // At 10 an hour the 80 left last 8 h from now. A reset in 4 h comes sooner and leaves 80 - 40
    // = 40, which is 40 % of 100; a past reset leaves the full 80, 40 % of 200. In the top-up row
    // remaining grows, so used gives the rate (30 in 3 h) and 500 last 50 h. In the last row the
    // samples' reset is 36 s off, within tolerance, but using it would leave 39.9 instead of 40.
    const std::vector<Case> table{
        {"neither limit nor remaining", snapshot(50, {}, {}), balanceFalling, Projection::unavailable()},
        {"no history", snapshot(20, {}, 80), {}, Projection::collecting(0)},
        {"one sample", snapshot(20, {}, 80), {sample(1, 20, 80)}, Projection::collecting(1)},
        {"59 minutes of history",
         snapshot(20, {}, 80),
         {sample(59.0 / 60, 0, 100), sample(0, 20, 80)},
         Projection::collecting(2)},
        {"exactly one hour is enough",
         snapshot(10, {}, 90),
         {sample(1, 0, 100), sample(0, 10, 90)},
         Projection::emptyAt(hoursFromNow(9), 240)},
        {"balance falling without a reset", snapshot(20, {}, 80), balanceFalling,
         Projection::emptyAt(hoursFromNow(8), 240)},
        {"empties before a reset in 10 h", snapshot(20, 100, 80, hoursFromNow(10)), balanceFalling,
         Projection::exhaustsBeforeReset(hoursFromNow(8), 240)},
        {"emptying exactly at the reset counts as lasting to it", snapshot(20, 100, 80, hoursFromNow(8)),
         balanceFalling, Projection::unusedAtReset(0, 0, 240)},
        {"a reset in 4 h comes first", snapshot(20, 100, 80, hoursFromNow(4)), balanceFalling,
         Projection::unusedAtReset(40, 40, 240)},
        {"a reset already past leaves everything over", snapshot(20, 200, 80, hoursFromNow(-1)), balanceFalling,
         Projection::unusedAtReset(80, 40, 240)},
        {"without a positive limit the leftover has no percentage", snapshot(20, 0, 80, hoursFromNow(4)),
         balanceFalling, Projection::unusedAtReset(40, 0, 240)},
        {"a top-up while used rises: the rate comes from used",
         snapshot(30, {}, 500),
         {sample(3, 0, 100), sample(0, 30, 500)},
         Projection::emptyAt(hoursFromNow(500.0 / 240 * 24), 240)},
        {"no remaining: what is left of the limit",
         snapshot(60, 100, {}),
         {sample(2, 40), sample(0, 60)},
         Projection::emptyAt(hoursFromNow(4), 240)},
        {"used beyond the limit: nothing left",
         snapshot(120, 100, {}),
         {sample(2, 100), sample(0, 120)},
         Projection::emptyAt(now, 240)},
        {"nothing consumed", snapshot(20, 100, 80), {sample(3, 20, 80), sample(0, 20, 80)}, Projection::idle()},
        {"remaining 0 with a future reset runs out now",
         snapshot(100, 100, 0, hoursFromNow(5)),
         {sample(2, 80, 20), sample(0, 100, 0)},
         Projection::exhaustsBeforeReset(now, 240)},
        {"the snapshot's reset decides, not the samples'",
         snapshot(20, 100, 80, hoursFromNow(4)),
         {sample(4, 0, 100, hoursFromNow(4.01)), sample(2, 20, 80, hoursFromNow(4.01))},
         Projection::unusedAtReset(40, 40, 240)},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The current time is passed in, so an emptying date counts from there and not from the
        // newest sample.
        const Projection result = ProjectionEngine::project(c.snapshot, c.history, now);
        EXPECT_EQ(result.kind(), c.expected.kind());
        // Compared for every kind, so the accessor has to answer even when the result is not a
        // collecting one.
        EXPECT_EQ(result.samplesSoFar(), c.expected.samplesSoFar());
        if (c.expected.date()) {
            ASSERT_TRUE(result.date().has_value());
            // A double near 780000000 moves in steps of about 1.2e-7, so a tolerance much finer
            // than a microsecond could fail on rounding alone.
            EXPECT_NEAR(result.date()->timeIntervalSince(*c.expected.date()), 0, 1e-6);
        }
        if (c.expected.perDay()) {
            ASSERT_TRUE(result.perDay().has_value());
            EXPECT_NEAR(*result.perDay(), *c.expected.perDay(), 1e-9);
        } else {
            // A result without a rate must say so by absence; a rate of 0 would not pass.
            EXPECT_FALSE(result.perDay().has_value());
        }
        // The remaining two are plain numbers for every kind, so they are compared without a
        // presence check.
        EXPECT_NEAR(result.amount(), c.expected.amount(), 1e-9);
        EXPECT_NEAR(result.percent(), c.expected.percent(), 1e-9);
    }
}

TEST(Projection, equalityComparesCaseAndPayload) {
    // A default-built projection means that no samples have been gathered yet, the same result as
    // an empty history gives.
    EXPECT_EQ(Projection(), Projection::collecting(0));
    EXPECT_NE(Projection::collecting(1), Projection::collecting(2));
    // Date and rate are the same in both, so the kind alone has to make them differ.
    EXPECT_NE(Projection::emptyAt(now, 1), Projection::exhaustsBeforeReset(now, 1));
    // The two differ in the daily rate alone, which shows that the last value takes part in the
    // comparison.
    EXPECT_NE(Projection::unusedAtReset(1, 2, 3), Projection::unusedAtReset(1, 2, 4));
    EXPECT_EQ(Projection::idle(), Projection::idle());
    EXPECT_NE(Projection::idle(), Projection::unavailable());
}

} // namespace
} // namespace tw
