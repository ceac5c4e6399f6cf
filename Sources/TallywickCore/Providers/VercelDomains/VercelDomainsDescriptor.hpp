// The Vercel Domains provider: the domains bought through Vercel, for a personal account or one
// team, with their expiry dates and auto-renew settings, for the domains side of the ledger.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

// `descriptor()` is built once, on first use.
struct VercelDomainsDescriptor {
    static const ProviderDescriptor& descriptor();

    VercelDomainsDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Vercel Domains";
    static constexpr std::string_view apiHost = "api.vercel.com";
};

} // namespace tw
