// The Simple Analytics provider: one website's daily unique visitors and page views from one Stats
// API request, the website named by its hostname or by its dashboard address.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct SimpleAnalyticsDescriptor {
    static const ProviderDescriptor& descriptor();

    SimpleAnalyticsDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Simple Analytics";
    // The Stats API host and the only allowed one; the dashboard lies on a subdomain of it.
    static constexpr std::string_view siteHost = "simpleanalytics.com";
    // The example in the website field's placeholder, its step and the missing-website hint.
    static constexpr std::string_view exampleHost = "example.com";
};

} // namespace tw
