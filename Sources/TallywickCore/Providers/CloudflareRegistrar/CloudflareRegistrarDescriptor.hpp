// The Cloudflare Registrar provider: the domains registered at Cloudflare with their expiry dates
// and auto-renew settings, for the domains side of the ledger.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

// `descriptor()` is built once, on first use.
struct CloudflareRegistrarDescriptor {
    static const ProviderDescriptor& descriptor();

    CloudflareRegistrarDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Cloudflare Registrar";
    // The account override that pins the Cloudflare account id.
    static constexpr std::string_view accountOverrideKey = "account";
    static constexpr std::string_view apiHost = "api.cloudflare.com";
};

} // namespace tw
