// The Mixpanel provider: one project's daily unique visitors and page views from two segmentation
// queries, signed in with a service account, in the data region the pasted project names.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <map>
#include <string>
#include <string_view>

namespace tw {

struct MixpanelDescriptor {
    static const ProviderDescriptor& descriptor();

    MixpanelDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Mixpanel";
    // The one allow-list entry; the other regions' hosts are its subdomains.
    static constexpr std::string_view usHost = "mixpanel.com";
    static constexpr std::string_view euHost = "eu.mixpanel.com";
    static constexpr std::string_view indiaHost = "in.mixpanel.com";

    // Region key ("us", "eu", "in") to that region's API host.
    static const std::map<std::string, std::string>& regions();
};

} // namespace tw
