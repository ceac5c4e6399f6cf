// The Kit provider: the account's subscriber count, with the subscribers who joined and cancelled
// over the spend window.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct KitDescriptor {
    static const ProviderDescriptor& descriptor();

    KitDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Kit";

    // The growth statistics of a day range, without its query.
    static const URL& growthStatsURL();
};

} // namespace tw
