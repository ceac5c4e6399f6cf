// The Browserbase provider: one project's browser minutes, with its proxy traffic beside them.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct BrowserbaseDescriptor {
    static const ProviderDescriptor& descriptor();

    BrowserbaseDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Browserbase";
    // The account override that pins one project by its id; the list is then not asked for.
    static constexpr std::string_view projectOverrideKey = "project";
    static constexpr std::string_view apiHost = "api.browserbase.com";

    // "/v1/projects"; absent only if the constant were not a URL.
    static const std::optional<URL>& projectsURL();
    // "/v1/projects/<id>/usage". The id is taken as it is, never encoded, so it is refused (absent)
    // unless it is made of URL-unreserved characters only: a "/", "?", "#", "%", blank or
    // non-ASCII character, an empty id, "." or ".." could otherwise send the key to another path.
    static std::optional<URL> usageURL(std::string_view projectID);
};

} // namespace tw
