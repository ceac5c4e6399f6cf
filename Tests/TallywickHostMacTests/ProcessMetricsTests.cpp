// Self-metrics: the two display texts, the percentage arithmetic between samples, and one real
// reading of this test process.
#include "ProcessMetricsReader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace tw {
namespace {

// Checks the display texts of process metrics and the reader that turns cumulative processor
// seconds into a percentage. A scripted source replaces the kernel for the arithmetic, so times
// and readings are exact, and the last test measures the running process. The reader carries a
// reference from one sample to the next, so the scripted steps depend on their order.
constexpr uint64_t megabyte = 1048576;

TEST(ProcessMetrics, memoryDescription) {
    struct Case {
        uint64_t bytes;
        std::string text;
    };
    // The unit is chosen before rounding: 999.6 MB stays in MB and prints as 1000, while exactly
    // 1000 MB is divided by 1024 and gives 0.98, shown as 1.0 GB.
    const std::vector<Case> cases{
        {0, "0 MB"},
        {static_cast<uint64_t>(999.4 * megabyte), "999 MB"},
        {static_cast<uint64_t>(999.6 * megabyte), "1000 MB"},
        {1000 * megabyte, "1.0 GB"},
        {1536 * megabyte, "1.5 GB"},
        {100 * 1024 * megabyte, "100.0 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ((ProcessMetrics{c.bytes, 0, 1}).memoryDescription(), c.text);
    }
}

TEST(ProcessMetrics, cpuDescription) {
    struct Case {
        double percent;
        std::string text;
    };
    // 0.05 would round to 0.1 at one decimal, so the expected 0% means small values are cut off
    // before formatting.
    for (const auto& c : std::vector<Case>{{0, "0%"}, {0.05, "0%"}, {0.1, "0.1%"}, {12.34, "12.3%"}, {250, "250.0%"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ((ProcessMetrics{0, c.percent, 1}).cpuDescription(), c.text);
    }
}

TEST(ProcessMetricsReader, percentBetweenSamples) {
    struct Step {
        const char* name;
        std::optional<double> cpuSeconds; // absent: the kernel refuses the reading
        double at;                        // seconds since the reference date
        std::optional<double> percent;    // absent: no sample
    };
    // After the refusal the reference is still 11 s at 102, so the next step gives (15 - 11) /
    // (104 - 102) = 200%. The 5 ms step reports zero yet moves the reference, so 0.1 s over 0.1 s
    // follows as 100%; the older reference would give about 99%.
    const std::vector<Step> steps{
        {"first sample", 10.0, 100.0, 0.0},
        {"two seconds later, half a core", 11.0, 102.0, 50.0},
        {"refused reading keeps the reference", std::nullopt, 103.0, std::nullopt},
        {"two cores", 15.0, 104.0, 200.0},
        {"too close: zero, but new reference", 15.004, 104.005, 0.0},
        {"measured from the close sample", 15.104, 104.105, 100.0},
        {"clock went back", 16.0, 50.0, 0.0},
        {"processor time went back", 1.0, 60.0, 0.0},
    };
    std::optional<double> next;
    ProcessMetricsReader reader([&next]() -> std::optional<detail::ProcessReading> {
        if (!next) {
            return std::nullopt;
        }
        return detail::ProcessReading{64 * megabyte, *next, 7};
    });
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        next = step.cpuSeconds;
        const auto sample = reader.sample(Date{step.at});
        // Fatal, because later steps build on the reference this one leaves.
        ASSERT_EQ(sample.has_value(), step.percent.has_value());
        if (sample) {
            EXPECT_NEAR(sample->cpuPercent, *step.percent, 1e-6);
            EXPECT_EQ(sample->residentBytes, 64 * megabyte);
            EXPECT_EQ(sample->threadCount, 7);
        }
    }
}

TEST(ProcessMetricsReader, readsThisProcess) {
    ProcessMetricsReader reader;
    const auto first = reader.sample(Date::now());
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(first->residentBytes, 0u);
    EXPECT_GE(first->threadCount, 1);
    EXPECT_EQ(first->cpuPercent, 0.0);

    // Spin for a while so the second sample has processor time to report.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    // Volatile keeps the compiler from removing the loop's work.
    volatile uint64_t sink = 0;
    while (std::chrono::steady_clock::now() < until) {
        sink = sink + 1;
    }
    const auto second = reader.sample(Date::now());
    ASSERT_TRUE(second.has_value());
    EXPECT_GT(second->cpuPercent, 0.0);
}

} // namespace
} // namespace tw
