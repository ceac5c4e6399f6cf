// The Dodo Payments provider: succeeded payments over the last 30 days from the live or the test
// host, with the revenue feed and recurring revenue from five further lists.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string>
#include <string_view>

namespace tw {

struct DodoPaymentsDescriptor {
    static const ProviderDescriptor& descriptor();

    DodoPaymentsDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Dodo Payments";
    // The account override whose value "test" reads the test-mode host.
    static constexpr std::string_view modeOverrideKey = "mode";
    static constexpr std::string_view liveHost = "live.dodopayments.com";
    static constexpr std::string_view testHost = "test.dodopayments.com";
};

} // namespace tw
