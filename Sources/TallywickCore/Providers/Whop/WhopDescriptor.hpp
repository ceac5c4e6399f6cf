// The Whop provider: a business's collected payments after Whop's fees, per local day.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct WhopDescriptor {
    static const ProviderDescriptor& descriptor();

    WhopDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Whop";

    static const URL& paymentsURL();
};

} // namespace tw
