// The Vast.ai provider: the current user's prepaid credit, spent per second while instances run.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct VastAIDescriptor {
    static const ProviderDescriptor& descriptor();

    VastAIDescriptor() = delete;

    // The service's name, which is its web domain; every error of this provider carries it.
    static constexpr std::string_view providerName = "Vast.ai";

    // The current user's record, trailing slash included.
    static const URL& balanceURL();
};

} // namespace tw
