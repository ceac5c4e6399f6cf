// Samples the running process from /proc/self and the process CPU clock, and turns the processor
// time between two samples into a percentage.
#pragma once

#include "Foundation/Date.hpp"
#include "ProcessMetrics.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace tw {

namespace detail {

// What the kernel reports at one moment.
struct ProcessReading {
    uint64_t footprintBytes = 0;
    double cpuSeconds = 0; // all threads, ended ones included
    int64_t threadCount = 0;
};

// Absent when the memory figure cannot be read; a CPU time or thread count that cannot be read
// counts as 0.
std::optional<ProcessReading> readOwnProcess();

} // namespace detail

class ProcessMetricsReader {
public:
    using Source = std::function<std::optional<detail::ProcessReading>()>;

    // `source` replaces the kernel for tests.
    explicit ProcessMetricsReader(Source source = detail::readOwnProcess);

    static ProcessMetricsReader& shared();

    // Absent when the memory figure is refused (the previous sample then stays the reference).
    // The first sample, and one 0.01 s or less after the previous (or before it, when the clock
    // went back), reports 0 percent; every sample becomes the next reference.
    std::optional<ProcessMetrics> sample(Date now);

private:
    Source source_;
    std::mutex lock_;
    std::optional<double> previousCPUTime_;
    std::optional<Date> previousSample_;
};

} // namespace tw
