// The Fly.io provider: the prepaid credit of the organisations an access token can see.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct FlyIODescriptor {
    static const ProviderDescriptor& descriptor();

    FlyIODescriptor() = delete;

    // The service's name, which is its web domain; every error of this provider carries it.
    static constexpr std::string_view providerName = "Fly.io";
    // The account override that pins one organisation, by slug or by name.
    static constexpr std::string_view organizationOverrideKey = "organization";

    // The GraphQL endpoint; absent only if the constant were not a URL.
    static const std::optional<URL>& graphQLURL();
};

} // namespace tw
