// The Scaleway provider: what the open billing period has cost so far, in the currency the account
// is billed in, with the product that cost the most.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct ScalewayDescriptor {
    static const ProviderDescriptor& descriptor();

    ScalewayDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Scaleway";

    static const URL& consumptionsURL();
};

} // namespace tw
