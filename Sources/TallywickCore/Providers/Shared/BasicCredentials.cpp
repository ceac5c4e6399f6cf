// The Basic "Authorization" value over the platform's Base64.
#include "Providers/Shared/BasicCredentials.hpp"

#include "CryptoKit/Base64.hpp"
#include "Foundation/Text.hpp"

namespace tw {

std::optional<std::string> BasicCredentials::header(std::string_view user, std::string_view password) {
    std::string pair;
    pair.reserve(user.size() + 1 + password.size());
    pair.append(user).append(":").append(password);
    if (!Text::isValidUTF8(pair)) {
        return std::nullopt;
    }
    return "Basic " + Base64::encode(pair);
}

} // namespace tw
