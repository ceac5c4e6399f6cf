// Process self-metrics on Linux: memory from /proc/self/status, processor time from the process
// CPU clock (nanosecond resolution, every thread of the process, ended ones included), threads
// from /proc/self/status.
#include "ProcessMetricsReader.hpp"

#include "Foundation/NumberText.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <locale>
#include <string>
#include <string_view>

namespace tw {

namespace detail {

namespace {

// A "Name:   1234 kB" or "Name:   12" value of /proc/self/status.
std::optional<int64_t> statusNumber(std::string_view line, std::string_view name) {
    // The colon must follow the name directly, so a longer field name that merely starts the same
    // way does not match. The size check comes first to keep the index inside the line.
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') {
        return std::nullopt;
    }
    std::string_view rest = line.substr(name.size() + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    // "1234 kB" is cut at the space before the unit. "12" has no space, so `end` is npos and
    // substr takes the whole rest.
    const auto end = rest.find(' ');
    return NumberText::parseInt64(rest.substr(0, end));
}

} // namespace

std::optional<ProcessReading> readOwnProcess() {
    std::ifstream status("/proc/self/status");
    status.imbue(std::locale::classic());
    if (!status) {
        return std::nullopt;
    }
    std::optional<int64_t> anonymousKB, sharedKB, swappedKB, threads;
    std::string line;
    while (std::getline(status, line)) {
        if (auto value = statusNumber(line, "RssAnon")) {
            anonymousKB = value;
        } else if (auto value = statusNumber(line, "RssShmem")) {
            sharedKB = value;
        } else if (auto value = statusNumber(line, "VmSwap")) {
            swappedKB = value;
        } else if (auto value = statusNumber(line, "Threads")) {
            threads = value;
        }
    }
    // Only the anonymous figure is required; a missing or negative shared or swapped figure counts
    // as 0 in the sum below.
    if (!anonymousKB || *anonymousKB < 0) {
        return std::nullopt;
    }
    ProcessReading reading;
    const int64_t kilobytes =
        *anonymousKB + std::max<int64_t>(sharedKB.value_or(0), 0) + std::max<int64_t>(swappedKB.value_or(0), 0);
    // The kernel's kB is 1024 bytes: 300 anonymous, 20 shared and 0 swapped give 320 kB, or
    // 327,680 bytes.
    reading.footprintBytes = static_cast<uint64_t>(kilobytes) * 1024;
    reading.threadCount = threads.value_or(0);
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0) {
        reading.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
    }
    return reading;
}

} // namespace detail

ProcessMetricsReader::ProcessMetricsReader(Source source)
    : source_(std::move(source)) {}

ProcessMetricsReader& ProcessMetricsReader::shared() {
    // Built on first use, which C++ makes thread-safe. Callers share one reference sample, so each
    // percentage covers the time since whichever caller sampled last.
    static ProcessMetricsReader reader;
    return reader;
}

std::optional<ProcessMetrics> ProcessMetricsReader::sample(Date now) {
    // Read before the lock is taken, so slow file access does not hold up other callers. A failed
    // reading returns before the stored reference is touched.
    const auto reading = source_();
    if (!reading) {
        return std::nullopt;
    }
    std::optional<double> previousCPUTime;
    std::optional<Date> previousSample;
    {
        // The old reference is taken and the new one stored under one lock, so two concurrent
        // calls cannot measure from the same previous sample.
        std::lock_guard guard(lock_);
        previousCPUTime = previousCPUTime_;
        previousSample = previousSample_;
        previousCPUTime_ = reading->cpuSeconds;
        previousSample_ = now;
    }
    double percent = 0;
    if (previousCPUTime && previousSample) {
        const double elapsed = now.timeIntervalSince(*previousSample);
        // Too short an interval would blow small differences up into huge percentages. Otherwise
        // 1.5 CPU seconds over 2 elapsed seconds give 75; a CPU figure that dropped, for instance
        // to 0 after a failed clock read, is clamped to 0.
        if (elapsed > 0.01) {
            percent = std::max((reading->cpuSeconds - *previousCPUTime) / elapsed * 100, 0.0);
        }
    }
    return ProcessMetrics{reading->footprintBytes, percent, reading->threadCount};
}

} // namespace tw
