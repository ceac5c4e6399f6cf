// One mutex per account for as long as some fetch holds or waits for it.
#include "Providers/Magnific/MagnificGrantLock.hpp"

#include "Concurrency/Task.hpp"

#include <chrono>
#include <map>

namespace tw::detail {

namespace {

std::shared_ptr<std::timed_mutex> mutexFor(const UUID& accountID) {
    static std::mutex registryLock;
    static std::map<UUID, std::weak_ptr<std::timed_mutex>> registry;
    const std::lock_guard guard(registryLock);
    // Entries nobody holds any more are dropped, so removed accounts leave nothing behind.
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    }
    std::weak_ptr<std::timed_mutex>& slot = registry[accountID];
    std::shared_ptr<std::timed_mutex> mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::timed_mutex>();
        slot = mutex;
    }
    return mutex;
}

} // namespace

MagnificGrantLock::MagnificGrantLock(const UUID& accountID)
    : mutex_(mutexFor(accountID)) {
    // The holder may be waiting on a slow token endpoint; a cancelled refresh must not wait with it.
    while (!mutex_->try_lock_for(std::chrono::milliseconds(50))) {
        Task::checkCancellation();
    }
}

MagnificGrantLock::~MagnificGrantLock() {
    mutex_->unlock();
}

} // namespace tw::detail
