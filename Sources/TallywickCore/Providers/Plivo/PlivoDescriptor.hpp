// The Plivo provider: the account's remaining cash credits, read with its Auth ID and auth token.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct PlivoDescriptor {
    static const ProviderDescriptor& descriptor();

    PlivoDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Plivo";
    static constexpr std::string_view apiHost = "api.plivo.com";

    // The account's details: "/v1/Account/<auth id>/", the id as one encoded path segment. Absent
    // when the address cannot be formed.
    static std::optional<URL> accountURL(std::string_view authID);
};

} // namespace tw
