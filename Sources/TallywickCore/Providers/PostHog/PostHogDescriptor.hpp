// The PostHog provider: one project's daily unique visitors, page views and sessions from one
// fixed query, sent to the region the pasted project address names (or to both regions in turn
// for a bare project id).
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct PostHogDescriptor {
    static const ProviderDescriptor& descriptor();

    PostHogDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "PostHog";
    // The one allow-list entry; the regional hosts below are its subdomains.
    static constexpr std::string_view baseDomain = "posthog.com";
    static constexpr std::string_view usHost = "us.posthog.com";
    static constexpr std::string_view euHost = "eu.posthog.com";
    // Addresses of projects made before the regions split; those projects live in the US region.
    static constexpr std::string_view formerAppHost = "app.posthog.com";
    // The example in the project field's placeholder and in the missing-project hint.
    static constexpr std::string_view exampleProjectAddress = "https://eu.posthog.com/project/12345";
};

} // namespace tw
