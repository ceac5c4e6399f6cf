// The Fathom Analytics provider: one site's visits per local day over the last 30 days, with page
// views, bounce rate and average visit length, from one day-grouped aggregation.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct FathomDescriptor {
    static const ProviderDescriptor& descriptor();

    FathomDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Fathom Analytics";
    static constexpr std::string_view apiHost = "api.usefathom.com";
    static constexpr std::string_view appHost = "app.usefathom.com";
};

} // namespace tw
