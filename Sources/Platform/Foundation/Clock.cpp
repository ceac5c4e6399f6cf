// Wall clock with a process-wide test override.
#include "Foundation/Clock.hpp"

#include <chrono>
#include <mutex>
#include <optional>

namespace tw {
namespace {

// Answers the current time from one pinned date shared by the whole process, or from the system
// clock when none is set; a single mutex guards each access to that date.
std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}

std::optional<Date>& pinnedNow() {
    static std::optional<Date> pinned;
    return pinned;
}

Date systemNow() {
    using namespace std::chrono;
    const auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date::fromTimeIntervalSince1970(since1970);
}

} // namespace

Date Date::now() {
    return Clock::now();
}

Date Clock::now() {
    {
        std::lock_guard lock(overrideMutex());
        if (pinnedNow()) {
            return *pinnedNow();
        }
    }
    return systemNow();
}

// Remembers the outer pin so the destructor can put it back, which works only when nested
// overrides end in reverse order of creation.
Clock::ScopedOverride::ScopedOverride(Date pinned) {
    std::lock_guard lock(overrideMutex());
    if (pinnedNow()) {
        hadPrevious_ = true;
        previous_ = *pinnedNow();
    }
    pinnedNow() = pinned;
}

Clock::ScopedOverride::~ScopedOverride() {
    std::lock_guard lock(overrideMutex());
    if (hadPrevious_) {
        pinnedNow() = previous_;
    } else {
        pinnedNow().reset();
    }
}

void Clock::ScopedOverride::set(Date pinned) {
    std::lock_guard lock(overrideMutex());
    pinnedNow() = pinned;
}

// A pin at 100 advanced by 5 reads 105; without a pin the call changes nothing.
void Clock::ScopedOverride::advance(double seconds) {
    std::lock_guard lock(overrideMutex());
    if (pinnedNow()) {
        pinnedNow() = pinnedNow()->addingTimeInterval(seconds);
    }
}

} // namespace tw
