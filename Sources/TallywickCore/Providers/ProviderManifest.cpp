// The manifest's list and index, built once from the generated entries.
#include "Providers/ProviderManifest.hpp"

#include <stdexcept>
#include <string>

namespace tw {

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

const std::unordered_map<ProviderID, ProviderDescriptor>& ProviderManifest::index() {
    static const std::unordered_map<ProviderID, ProviderDescriptor> byID = [] {
        std::unordered_map<ProviderID, ProviderDescriptor> map;
        map.reserve(all().size());
        for (const ProviderDescriptor& descriptor : all()) {
            // Two types claiming one identifier is a defect of the generated list, never of input.
            if (!map.emplace(descriptor.id, descriptor).second) {
                throw std::logic_error("provider manifest lists " + std::string(rawValue(descriptor.id)) + " twice");
            }
        }
        return map;
    }();
    return byID;
}

const ProviderDescriptor* ProviderManifest::descriptor(ProviderID id) {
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

} // namespace tw
