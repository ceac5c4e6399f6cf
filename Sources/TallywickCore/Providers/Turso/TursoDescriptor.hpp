// The Turso provider: rows read and written by one organisation's databases in the open billing
// cycle, with its plan or over-quota block.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct TursoDescriptor {
    static const ProviderDescriptor& descriptor();

    TursoDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Turso";
    // The account override that picks one listed organisation, by slug or by name.
    static constexpr std::string_view organizationOverrideKey = "organization";
    static constexpr std::string_view apiHost = "api.turso.tech";

    // "/v1/organizations"; absent only if the constant were not a URL.
    static const std::optional<URL>& organizationsURL();
    // "/v1/organizations/<slug>/usage", the slug as one encoded path segment; absent for "", "."
    // and "..".
    static std::optional<URL> usageURL(std::string_view slug);
};

} // namespace tw
