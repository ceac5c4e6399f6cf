// The Gumroad provider: a seller's sales summary per day over the fetched days, in US dollars.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct GumroadDescriptor {
    static const ProviderDescriptor& descriptor();

    GumroadDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Gumroad";
    static constexpr std::string_view apiHost = "api.gumroad.com";
    static constexpr std::string_view summaryPath = "/v2/sales/summary";
};

} // namespace tw
