// The SendGrid provider: e-mails submitted per day over the spend window, on the global or the EU
// API host.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct SendGridDescriptor {
    static const ProviderDescriptor& descriptor();

    SendGridDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "SendGrid";
    // The account override that picks the API host: "eu" for the EU host, anything else the global.
    static constexpr std::string_view regionOverrideKey = "region";

    // Both API hosts lie under the registered domain, the one entry of the allow-list.
    static constexpr std::string_view registeredDomain = "sendgrid.com";
    static constexpr std::string_view globalHost = "api.sendgrid.com";
    static constexpr std::string_view euHost = "api.eu.sendgrid.com";
    static constexpr std::string_view statsPath = "/v3/stats";
    // The form the service's keys start with.
    static constexpr std::string_view keyPrefix = "SG.";
};

} // namespace tw
