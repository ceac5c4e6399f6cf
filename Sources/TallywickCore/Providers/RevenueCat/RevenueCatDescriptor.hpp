// The RevenueCat provider: a project's proceeds for the chosen spend window and for today, with
// its overview figures, in US dollars only.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct RevenueCatDescriptor {
    static const ProviderDescriptor& descriptor();

    RevenueCatDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "RevenueCat";
    // The account override that pins the project by its id.
    static constexpr std::string_view projectOverrideKey = "project";
    static constexpr std::string_view apiHost = "api.revenuecat.com";
    // How secret API keys begin.
    static constexpr std::string_view secretKeyPrefix = "sk_";
};

} // namespace tw
