// HTTP Basic credentials for the services that take an account id and a token as user and password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct BasicCredentials {
    // "Basic " followed by the standard, padded, one-line Base64 of user ":" password. Absent when
    // the text is not valid UTF-8, since what the service would receive could not be said.
    static std::optional<std::string> header(std::string_view user, std::string_view password);
};

} // namespace tw
