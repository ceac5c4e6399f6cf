// The Polar provider: an organization's revenue, orders and subscriptions over the last 30 days,
// with its monthly recurring revenue.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct PolarDescriptor {
    static const ProviderDescriptor& descriptor();

    PolarDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Polar";
    // The form organization access tokens start with.
    static constexpr std::string_view tokenPrefix = "polar_oat_";

    // The metrics endpoint; its trailing slash belongs to the path.
    static const URL& metricsURL();
};

} // namespace tw
