// The Algolia provider: billed search requests per day over the spend window, with the
// application's current record count.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct AlgoliaDescriptor {
    static const ProviderDescriptor& descriptor();

    AlgoliaDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Algolia";

    // The three statistics asked for in one request; the commas are part of the path as the
    // service documents it, not separators to encode.
    static const URL& usageURL();
};

} // namespace tw
