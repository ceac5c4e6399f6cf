// Storing, pruning and finding cached window snapshots.
#include "Support/Model/WindowCache.hpp"

#include <functional>

namespace tw {

// Holds one snapshot per pair of account and window, hashed by mixing both parts. Age is judged in
// lookup alone, which prunes the whole map before it searches, so a stale entry stays in memory
// until the next lookup or forget.
std::size_t WindowCache::KeyHash::operator()(const Key& key) const noexcept {
    const std::size_t a = std::hash<UUID>{}(key.account);
    const std::size_t w = std::hash<SpendWindow>{}(key.window);
    return a ^ (w + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

void WindowCache::store(const UsageSnapshot& snapshot, const UUID& account, const SpendWindow& window) {
    entries_.insert_or_assign(Key{account, window}, snapshot);
}

std::optional<UsageSnapshot> WindowCache::lookup(const UUID& account, const SpendWindow& window, Date now) {
    // Written as "not less" so that a NaN age drops the entry too; 299 seconds keeps it, 300 does
    // not.
    std::erase_if(entries_,
                  [&](const auto& entry) { return !(now.timeIntervalSince(entry.second.fetchedAt) < lifetime); });
    if (const auto it = entries_.find(Key{account, window}); it != entries_.end()) {
        return it->second;
    }
    return std::nullopt;
}

void WindowCache::forget(const UUID& account) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.first.account == account; });
}

} // namespace tw
