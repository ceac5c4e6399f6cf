// The context.dev provider: an organisation's credits used this period against the plan's amount,
// with the credits left and the next refill.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

// `descriptor()` is built once, on first use, and never changes.
struct ContextDevDescriptor {
    static const ProviderDescriptor& descriptor();

    ContextDevDescriptor() = delete;

    // The service's name, which is its web domain; every error of this provider carries it.
    static constexpr std::string_view providerName = "context.dev";

    // The organisation's usage; the descriptor's endpoint list and the request both use it.
    static const URL& usageURL();
};

} // namespace tw
