// The Bitly provider: one organisation's plan limits, with links created as the headline and the
// other metered limits beside it.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct BitlyDescriptor {
    static const ProviderDescriptor& descriptor();

    BitlyDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Bitly";
    // The account override that picks one listed organisation, by name or by guid.
    static constexpr std::string_view organizationOverrideKey = "organization";
    static constexpr std::string_view apiHost = "api-ssl.bitly.com";

    // "/v4/organizations"; absent only if the constant were not a URL.
    static const std::optional<URL>& organizationsURL();
    // "/v4/organizations/<guid>/plan_limits", the guid as one encoded path segment; absent for "",
    // "." and "..".
    static std::optional<URL> planLimitsURL(std::string_view guid);
};

} // namespace tw
