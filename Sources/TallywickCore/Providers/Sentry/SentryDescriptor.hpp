// The Sentry provider: error events accepted for one organisation over the spend window, day by
// day, with the events dropped over quota beside them.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct SentryDescriptor {
    static const ProviderDescriptor& descriptor();

    SentryDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Sentry";
    // The account override that pins one organisation by its slug; the list is then not asked for.
    static constexpr std::string_view organizationOverrideKey = "organization";
    // Serves the web application and the API.
    static constexpr std::string_view apiHost = "sentry.io";

    // "/api/0/organizations/"; absent only if the constant were not a URL.
    static const std::optional<URL>& organizationsURL();
};

} // namespace tw
