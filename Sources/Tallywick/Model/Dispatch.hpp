// Where the application model's blocking work runs (the coordinator, the keychain, files, the bus)
// and how its results come back to the GUI thread. Tests subclass it to count work in flight and to
// hold a result back.
#pragma once

#include "Concurrency/Executor.hpp"

#include <functional>

namespace tw {

class Dispatch {
public:
    Dispatch();
    virtual ~Dispatch();
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    // Runs `work` off the GUI thread on the shared pool. `serial` work runs on a queue of its own,
    // one item at a time in the order given, so that later writes of one file never overtake earlier
    // ones. `work` must not throw.
    virtual void run(std::function<void()> work, bool serial);
    // Queues `continuation` on the GUI thread's event loop; safe to call from any thread.
    virtual void deliver(std::function<void()> continuation);

private:
    Executor serial_{1};
};

} // namespace tw
