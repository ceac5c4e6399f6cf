// The latest snapshot of each account under each spend window it was fetched for, so that switching
// back to a window seen in the last five minutes shows its figures at once instead of fetching again.
// A plain value owned by the refresh coordinator; nothing of it reaches the disk.
#pragma once

#include "Config/SpendWindow.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <cstddef>
#include <optional>
#include <unordered_map>

namespace tw {

class WindowCache {
public:
    // How long a snapshot counts as fresh, in seconds.
    static constexpr double lifetime = 300;

    WindowCache() = default;

    // Puts `snapshot` under the account and window, replacing what was there whatever its fetch time.
    void store(const UsageSnapshot& snapshot, const UUID& account, const SpendWindow& window);
    // First drops every entry, of any account and window, fetched `lifetime` or more before `now`
    // (an entry fetched after `now`, from a clock set back, stays); then gives the key's snapshot.
    std::optional<UsageSnapshot> lookup(const UUID& account, const SpendWindow& window, Date now);
    // Drops the account's entries under every window.
    void forget(const UUID& account);

private:
    struct Key {
        UUID account;
        SpendWindow window;

        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    std::unordered_map<Key, UsageSnapshot, KeyHash> entries_;
};

} // namespace tw
