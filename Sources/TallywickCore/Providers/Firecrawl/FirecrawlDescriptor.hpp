// The Firecrawl provider: the whole team's credits used against the plan, with the credits left and
// the end of the billing period.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

// `descriptor()` is built once, on first use, and never changes.
struct FirecrawlDescriptor {
    static const ProviderDescriptor& descriptor();

    FirecrawlDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Firecrawl";

    // The team's credit usage; the descriptor's endpoint list and the request both use it.
    static const URL& creditUsageURL();
};

} // namespace tw
