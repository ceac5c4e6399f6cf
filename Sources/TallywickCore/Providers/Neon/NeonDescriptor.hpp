// The Neon provider: one project's compute seconds in the consumption period against its quota.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct NeonDescriptor {
    static const ProviderDescriptor& descriptor();

    NeonDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Neon";
    // The account override that pins one project, by id (sent straight away) or by name.
    static constexpr std::string_view projectOverrideKey = "project";
    // Serves the API and the web console.
    static constexpr std::string_view apiHost = "console.neon.tech";

    // "/api/v2/projects"; absent only if the constant were not a URL.
    static const std::optional<URL>& projectsURL();
    // "/api/v2/projects/<id>", the id as one encoded path segment; absent for "", "." and "..".
    static std::optional<URL> projectURL(std::string_view projectID);
};

} // namespace tw
