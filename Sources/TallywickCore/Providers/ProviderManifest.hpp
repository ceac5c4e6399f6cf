// The one place that knows every provider: the descriptor of each provider type, in the order of
// the type names compared without regard to case, and look-up by identifier. The list itself is
// generated from the descriptor types that exist (scripts/generate-provider-manifest).
#pragma once

#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderID.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

struct ProviderManifest {
    // Every descriptor, built on first read (thread-safe) and the same list afterwards.
    static const std::vector<ProviderDescriptor>& all();
    // The descriptor of `id`, or null when this build has none (callers treat the provider as not
    // implemented). One hash probe; the descriptor lives for the rest of the process.
    static const ProviderDescriptor* descriptor(ProviderID id);
    // The same descriptors by identifier.
    static const std::unordered_map<ProviderID, ProviderDescriptor>& index();
    // The descriptor type names, in the order of all().
    static const std::vector<std::string_view>& typeNames();
};

namespace detail {

struct ManifestEntry {
    std::string_view typeName;
    const ProviderDescriptor& (*descriptor)();
};

// The generated list, in manifest order.
const std::vector<ManifestEntry>& manifestEntries();

// A test seam: while alive, ProviderManifest::descriptor(id) answers `descriptor` (null: the build
// does not know the provider), so scenario tests can drive the engine with strategies of their own.
// Scopes nest and must end in reverse order; the descriptor must outlive the scope. all() and
// index() are not affected.
class ScopedDescriptorOverride {
public:
    ScopedDescriptorOverride(ProviderID id, const ProviderDescriptor* descriptor);
    ~ScopedDescriptorOverride();
    ScopedDescriptorOverride(const ScopedDescriptorOverride&) = delete;
    ScopedDescriptorOverride& operator=(const ScopedDescriptorOverride&) = delete;

private:
    ProviderID id_;
    bool hadPrevious_ = false;
    const ProviderDescriptor* previous_ = nullptr;
};

} // namespace detail

} // namespace tw
