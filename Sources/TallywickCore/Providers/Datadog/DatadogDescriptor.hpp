// The Datadog provider: the month-to-date estimated cost of a parent organisation, on the site the
// account names, with the product that costs the most.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct DatadogDescriptor {
    static const ProviderDescriptor& descriptor();

    DatadogDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Datadog";
    // The account override that names the account's site.
    static constexpr std::string_view siteOverrideKey = "site";
    // The two site domains, default first; they are also the allow-list, which admits their
    // regional subdomains.
    static constexpr std::string_view defaultSite = "datadoghq.com";
    static constexpr std::string_view euSite = "datadoghq.eu";
    static constexpr std::string_view costPath = "/api/v2/usage/estimated_cost";
};

} // namespace tw
