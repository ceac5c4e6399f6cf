// The Mailchimp provider: the contacts across every audience of the account, read from the data
// centre the key names.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct MailchimpDescriptor {
    static const ProviderDescriptor& descriptor();

    MailchimpDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Mailchimp";
    // Every data centre's host lies under this domain, the one entry of the allow-list.
    static constexpr std::string_view apiDomain = "api.mailchimp.com";
    static constexpr std::string_view rootPath = "/3.0/";
    // A data centre becomes a label of the host name, so it is held to a short run of ASCII
    // lower-case letters and digits: nothing else can reach the name the key is sent to.
    static constexpr std::size_t maximumDataCentreLength = 6;

    // The text after the key's last "-" when it is 1 to 6 ASCII lower-case letters or digits;
    // absent otherwise.
    static std::optional<std::string> dataCentre(std::string_view key);

    // "https://<data centre>.api.mailchimp.com/3.0/"; absent unless the address parses and its host
    // is exactly the data centre, a dot and the API domain.
    static std::optional<URL> rootURL(std::string_view dataCentre);
};

} // namespace tw
