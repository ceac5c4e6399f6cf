// The Twilio provider: the account balance and its currency, read with the Account SID and auth token.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct TwilioDescriptor {
    static const ProviderDescriptor& descriptor();

    TwilioDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Twilio";
    static constexpr std::string_view apiHost = "api.twilio.com";

    // "/2010-04-01/Accounts/<sid>/Balance.json", the SID as one encoded path segment. Absent when
    // the address cannot be formed.
    static std::optional<URL> balanceURL(std::string_view sid);
};

} // namespace tw
