// The Vonage provider: the prepaid balance, in euros, read with the API key and secret.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct VonageDescriptor {
    static const ProviderDescriptor& descriptor();

    VonageDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Vonage";
    static constexpr std::string_view apiHost = "rest.nexmo.com";

    // "/account/get-balance" with the query items "api_key" then "api_secret", both encoded as
    // query values. Absent when the address cannot be formed.
    static std::optional<URL> balanceURL(std::string_view key, std::string_view secret);
};

} // namespace tw
