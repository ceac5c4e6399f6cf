// Deferred work on the GUI thread: "run this in n seconds" with a way to call it off. The model's
// loop, wake delay and widget reload wait through it, so tests can move time on without sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace tw {

class Scheduler {
public:
    using Token = std::uint64_t;

    virtual ~Scheduler() = default;

    // Calls `work` on the GUI thread once `seconds` have passed (at or below 0: on a later turn of the
    // event loop, never inside this call). Tokens are never 0 and never reused.
    virtual Token schedule(double seconds, std::function<void()> work) = 0;
    // Drops the call if it has not run yet; an unknown or spent token is ignored.
    virtual void cancel(Token token) = 0;
};

} // namespace tw
