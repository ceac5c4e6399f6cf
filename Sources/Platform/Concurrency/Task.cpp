// The ambient token lives in a thread-local; sleeping waits on a condition variable that the token wakes.
#include "Concurrency/Task.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace tw {
namespace {

thread_local std::stop_token ambientToken;

} // namespace

bool Task::isCancelled() noexcept {
    return ambientToken.stop_requested();
}

void Task::checkCancellation() {
    if (isCancelled()) {
        throw CancellationError();
    }
}

void Task::sleep(double seconds) {
    checkCancellation();
    // About 31 years: far beyond any wait we make, and small enough that adding it to now() cannot overflow.
    constexpr double longest = 1e9;
    if (!(seconds > 0)) {
        return;
    }
    const auto duration =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(std::min(seconds, longest)));
    const std::stop_token token = ambientToken;
    if (!token.stop_possible()) {
        std::this_thread::sleep_for(duration);
        return;
    }
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nothing but the token ever wakes this wait, so it returns at the deadline or on stop.
    wake.wait_for(lock, token, duration, [] { return false; });
    checkCancellation();
}

std::stop_token Task::currentToken() noexcept {
    return ambientToken;
}

namespace detail {

AmbientTokenScope::AmbientTokenScope(std::stop_token token) noexcept
    : previous_(std::exchange(ambientToken, std::move(token))) {}

AmbientTokenScope::~AmbientTokenScope() {
    ambientToken = std::move(previous_);
}

} // namespace detail

} // namespace tw
