// Holds one account's grant still while a fetch reads, renews and stores it. Two fetches of the same
// account may run at once (a single-account refresh beside the scheduled one); with rotating refresh
// tokens the second refresh would be refused, or would store a token the server already retired.
// The lock makes the second fetch wait and then find the grant the first one stored.
#pragma once

#include "Foundation/UUID.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tw::detail {

class MagnificGrantLock {
public:
    // Waits for the account's lock, checking for cancellation while it waits; throws
    // CancellationError when the calling task is cancelled first.
    explicit MagnificGrantLock(const UUID& accountID);
    ~MagnificGrantLock();
    MagnificGrantLock(const MagnificGrantLock&) = delete;
    MagnificGrantLock& operator=(const MagnificGrantLock&) = delete;

    // Whether one account's grant is held, and the wait for it to be let go.
    struct Gate {
        std::mutex lock;
        std::condition_variable released;
        bool held = false;
    };

private:
    std::shared_ptr<Gate> gate_;
};

} // namespace tw::detail
