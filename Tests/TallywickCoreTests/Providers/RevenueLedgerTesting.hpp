// Helpers for the tests of the payment processors that read a 30-day ledger with a feed, recurring
// revenue and a pulse: the figures of a summary by id and by day, and a gate that holds concurrent
// requests until all of them have arrived.
#pragma once

#include "Concurrency/Task.hpp"
#include "Support/Model/SpendSummary.hpp"
#include "Support/ProviderTesting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tw::test {

// Each metric's window value by id.
inline std::map<std::string, double> metricValues(const SpendSummary& summary) {
    return metricValues(summary.metrics.value_or(std::vector<SpendMetric>{}));
}

// The entry of the day starting at `day`; a test failure (and the first entry) when there is none.
inline const DailySpend& dayStarting(const SpendSummary& summary, Date day) {
    for (const DailySpend& entry : summary.daily) {
        if (entry.day == day) {
            return entry;
        }
    }
    ADD_FAILURE() << "no day starting at " << day.timeIntervalSince1970();
    static const DailySpend none;
    return summary.daily.empty() ? none : summary.daily.front();
}

// Holds the requests that pass it until `expected` have arrived, or until the deadline passes, so a
// test can tell requests that run together from requests sent one after the other (which would each
// wait out the deadline alone). A held request that sees its task cancelled stops waiting at once.
class ArrivalGate {
public:
    explicit ArrivalGate(std::size_t expected, std::chrono::milliseconds deadline = std::chrono::seconds(5))
        : expected_(expected)
        , deadline_(deadline) {}

    enum class Outcome { allArrived, timedOut, cancelled };

    // Called by each request; returns once all have arrived, the deadline passed or the task was
    // cancelled, and says which.
    Outcome pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        const auto until = std::chrono::steady_clock::now() + deadline_;
        for (;;) {
            if (arrived_ >= expected_) {
                return Outcome::allArrived;
            }
            if (Task::isCancelled()) {
                ++cancelled_;
                changed_.notify_all();
                return Outcome::cancelled;
            }
            if (std::chrono::steady_clock::now() >= until) {
                return Outcome::timedOut;
            }
            // Cancellation has no way to wake this wait, so it looks again every few milliseconds.
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    // Waits until `count` requests are held (false when the deadline passes first).
    bool waitForArrivals(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline_, [&] { return arrived_ >= count; });
    }
    // Waits until `count` held requests have seen their cancellation.
    bool waitForCancellations(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline_, [&] { return cancelled_ >= count; });
    }
    std::size_t arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    const std::size_t expected_;
    const std::chrono::milliseconds deadline_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t arrived_ = 0;
    std::size_t cancelled_ = 0;
};

} // namespace tw::test
