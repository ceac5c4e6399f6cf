// The manifest's list and index, built once from the generated entries.
#include "Providers/ProviderManifest.hpp"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tw {
namespace {

// The test seam's overrides. The count lets look-ups skip the lock whenever no test holds one.
struct Overrides {
    // Held while byID is read or changed, both by look-ups and by the override scopes.
    std::mutex mutex;
    std::unordered_map<ProviderID, const ProviderDescriptor*> byID;
    // Counts live scopes, not map entries: two nested scopes for one identifier give 2 here and
    // one entry in byID. It changes under the mutex but is read without it, hence the atomic.
    std::atomic<int> count{0};
};

Overrides& overrides() {
    static Overrides instance;
    return instance;
}

} // namespace

const std::vector<ProviderDescriptor>& ProviderManifest::all() {
    static const std::vector<ProviderDescriptor> descriptors = [] {
        std::vector<ProviderDescriptor> list;
        list.reserve(detail::manifestEntries().size());
        for (const detail::ManifestEntry& entry : detail::manifestEntries()) {
            list.push_back(entry.descriptor());
        }
        return list;
    }();
    return descriptors;
}

// Holds copies of the descriptors in all(), so a pointer from descriptor() aims into this map and
// not into that list. The map is const once built, which keeps those pointers valid.
const std::unordered_map<ProviderID, ProviderDescriptor>& ProviderManifest::index() {
    static const std::unordered_map<ProviderID, ProviderDescriptor> byID = [] {
        std::unordered_map<ProviderID, ProviderDescriptor> map;
        map.reserve(all().size());
        for (const ProviderDescriptor& descriptor : all()) {
            // Two types claiming one identifier is a defect of the generated list, never of input.
            if (!map.emplace(descriptor.id, descriptor).second) {
                // Throwing here leaves the static unbuilt, so the next call runs the build again.
                throw std::logic_error("provider manifest lists " + std::string(rawValue(descriptor.id)) + " twice");
            }
        }
        return map;
    }();
    return byID;
}

const ProviderDescriptor* ProviderManifest::descriptor(ProviderID id) {
    if (Overrides& o = overrides(); o.count.load(std::memory_order_acquire) > 0) {
        const std::lock_guard lock(o.mutex);
        if (const auto found = o.byID.find(id); found != o.byID.end()) {
            // A stored null is returned as it stands, without falling through to the index; that
            // is how a scope hides a provider that exists.
            return found->second;
        }
    }
    const auto& map = index();
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

const std::vector<std::string_view>& ProviderManifest::typeNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const detail::ManifestEntry& entry : detail::manifestEntries()) {
            list.push_back(entry.typeName);
        }
        return list;
    }();
    return names;
}

namespace detail {

ScopedDescriptorOverride::ScopedDescriptorOverride(ProviderID id, const ProviderDescriptor* descriptor)
    : id_(id) {
    Overrides& o = overrides();
    const std::lock_guard lock(o.mutex);
    // An entry already present belongs to an enclosing scope. Its pointer is kept so that the
    // destructor can put it back.
    if (const auto found = o.byID.find(id); found != o.byID.end()) {
        hadPrevious_ = true;
        previous_ = found->second;
        found->second = descriptor;
    } else {
        o.byID.emplace(id, descriptor);
    }
    o.count.fetch_add(1, std::memory_order_release);
}

ScopedDescriptorOverride::~ScopedDescriptorOverride() {
    Overrides& o = overrides();
    const std::lock_guard lock(o.mutex);
    // Scope A, then B on the same identifier: B's end puts A's pointer back and A's end erases the
    // entry. Ended the other way round, A would erase it and B would then leave A's pointer
    // behind.
    if (hadPrevious_) {
        o.byID[id_] = previous_;
    } else {
        o.byID.erase(id_);
    }
    o.count.fetch_sub(1, std::memory_order_release);
}

} // namespace detail

} // namespace tw
