// The Lemon Squeezy provider: the 30-day revenue and sales of a seller's stores, in US dollars.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct LemonSqueezyDescriptor {
    static const ProviderDescriptor& descriptor();

    LemonSqueezyDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Lemon Squeezy";

    static const URL& storesURL();
};

} // namespace tw
