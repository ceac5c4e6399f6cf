// One gate per account for as long as some fetch holds or waits for it.
#include "Providers/Magnific/MagnificGrantLock.hpp"

#include "Concurrency/Task.hpp"

#include <chrono>
#include <map>

namespace tw::detail {

namespace {

std::shared_ptr<MagnificGrantLock::Gate> gateFor(const UUID& accountID) {
    static std::mutex registryLock;
    static std::map<UUID, std::weak_ptr<MagnificGrantLock::Gate>> registry;
    const std::lock_guard guard(registryLock);
    // Entries nobody holds any more are dropped, so removed accounts leave nothing behind.
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    }
    std::weak_ptr<MagnificGrantLock::Gate>& slot = registry[accountID];
    std::shared_ptr<MagnificGrantLock::Gate> gate = slot.lock();
    if (!gate) {
        gate = std::make_shared<MagnificGrantLock::Gate>();
        slot = gate;
    }
    return gate;
}

} // namespace

MagnificGrantLock::MagnificGrantLock(const UUID& accountID)
    : gate_(gateFor(accountID)) {
    std::unique_lock hold(gate_->lock);
    // The holder may be waiting on a slow token endpoint; a cancelled refresh must not wait with it.
    while (gate_->held) {
        gate_->released.wait_for(hold, std::chrono::milliseconds(50));
        if (gate_->held) {
            Task::checkCancellation();
        }
    }
    gate_->held = true;
}

MagnificGrantLock::~MagnificGrantLock() {
    {
        const std::lock_guard hold(gate_->lock);
        gate_->held = false;
    }
    gate_->released.notify_one();
}

} // namespace tw::detail
