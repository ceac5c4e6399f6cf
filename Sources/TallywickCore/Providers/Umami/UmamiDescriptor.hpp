// The Umami provider: one website's sessions (shown as visitors) and page views per day over the
// last 30 days from Umami Cloud, with the range's bounce rate and average visit.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <cstdint>
#include <string_view>

namespace tw {

struct UmamiDescriptor {
    static const ProviderDescriptor& descriptor();

    UmamiDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Umami";
    // The fixed window, whatever the account's spend window.
    static constexpr int64_t windowDays = 30;
    // Umami Cloud takes its API keys in this header.
    static constexpr std::string_view keyHeader = "x-umami-api-key";

    // The Cloud API origin; a website's paths are "/v1/websites/<id>/pageviews" and ".../stats".
    static const URL& apiURL();
};

} // namespace tw
