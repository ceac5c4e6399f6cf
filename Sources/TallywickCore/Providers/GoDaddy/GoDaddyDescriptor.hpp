// The GoDaddy provider: the active domains of a GoDaddy account with their expiry dates and
// auto-renew settings, for the domains side of the ledger.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

// `descriptor()` is built once, on first use.
struct GoDaddyDescriptor {
    static const ProviderDescriptor& descriptor();

    GoDaddyDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "GoDaddy";
    static constexpr std::string_view apiHost = "api.godaddy.com";
};

} // namespace tw
