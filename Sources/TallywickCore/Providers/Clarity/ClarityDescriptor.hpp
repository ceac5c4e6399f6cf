// The Microsoft Clarity provider: one project's live insights of the last 24 hours, the only
// window its Data Export API serves, read at most every four hours because of its tiny quota.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct ClarityDescriptor {
    static const ProviderDescriptor& descriptor();

    ClarityDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Microsoft Clarity";
    static constexpr std::string_view apiHost = "www.clarity.ms";

    // The live-insights address with its fixed "numOfDays=1".
    static const URL& liveInsightsURL();
};

} // namespace tw
