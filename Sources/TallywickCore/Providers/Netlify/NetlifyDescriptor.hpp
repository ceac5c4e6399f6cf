// The Netlify provider: one account's build minutes used in the billing cycle against the minutes
// its plan includes.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct NetlifyDescriptor {
    static const ProviderDescriptor& descriptor();

    NetlifyDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Netlify";
    // The account override that pins one account by its id; the account list is then not asked for.
    static constexpr std::string_view accountOverrideKey = "account";
    static constexpr std::string_view apiHost = "api.netlify.com";

    // "/api/v1/accounts"; absent only if the constant were not a URL.
    static const std::optional<URL>& accountsURL();
    // "/api/v1/<account id>/builds/status". The id is taken as it is, never encoded, so it is
    // refused (absent) unless it is made of URL-unreserved characters only: a "/", "?", "#", "%",
    // blank or non-ASCII character, an empty id, "." or ".." could otherwise move the request, with
    // the user's token, to another path.
    static std::optional<URL> buildStatusURL(std::string_view accountID);
};

} // namespace tw
