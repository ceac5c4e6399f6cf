// The Railway provider: the open billing period's compute spend of the workspaces an account
// token can see, against the hard usage limit when there is one workspace.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct RailwayDescriptor {
    static const ProviderDescriptor& descriptor();

    RailwayDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Railway";
    // The account override that pins one workspace, by id or by name.
    static constexpr std::string_view workspaceOverrideKey = "workspace";

    // The GraphQL endpoint; absent only if the constant were not a URL.
    static const std::optional<URL>& graphQLURL();
};

} // namespace tw
