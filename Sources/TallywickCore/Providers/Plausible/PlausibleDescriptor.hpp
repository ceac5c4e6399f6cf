// The Plausible provider: one site's daily unique visitors with page views, visits, bounce rate and
// visit duration from one Stats API query over the fetch window.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct PlausibleDescriptor {
    static const ProviderDescriptor& descriptor();

    PlausibleDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Plausible";
    // The example site shown in the site field and its hint.
    static constexpr std::string_view exampleDomain = "example.com";
    // Where the query is posted.
    static constexpr std::string_view queryURL = "https://plausible.io/api/v2/query";
};

} // namespace tw
