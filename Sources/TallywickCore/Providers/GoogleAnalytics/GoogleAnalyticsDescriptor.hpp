// The Google Analytics provider: one GA4 property's daily active users, with sessions, views, new
// users, engagement and session length, read with a service account's key file.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct GoogleAnalyticsDescriptor {
    static const ProviderDescriptor& descriptor();

    GoogleAnalyticsDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Google Analytics";

    // The Data API origin; a report's path is "/v1beta/properties/<id>:runReport".
    static const URL& dataAPIURL();
};

} // namespace tw
