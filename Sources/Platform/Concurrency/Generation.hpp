// "Later results win": each asynchronous operation takes a number when it starts and applies its result
// only if no newer operation has started since.
#pragma once

#include <atomic>
#include <cstdint>

namespace tw {

class Generation {
public:
    // Starts a new operation; every earlier number stops being current.
    std::uint64_t next() noexcept { return current_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    // True when `generation` is the number of the newest operation.
    bool isCurrent(std::uint64_t generation) const noexcept {
        return current_.load(std::memory_order_acquire) == generation;
    }

private:
    std::atomic<std::uint64_t> current_{0};
};

} // namespace tw
