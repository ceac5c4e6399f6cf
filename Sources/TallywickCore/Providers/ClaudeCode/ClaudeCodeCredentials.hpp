// The sign-in token the local Claude Code program keeps for itself, borrowed for one fetch and never
// stored by us.
#pragma once

#include "Foundation/Date.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ClaudeCodeCredentials {
    // Trimmed of white space and line breaks; never empty.
    std::string accessToken;
    // When the token expires; nothing consults it, the service's answer decides.
    std::optional<Date> expiresAt;
    // The plan name exactly as stored.
    std::optional<std::string> subscriptionType;

    // From the stored JSON (file or keychain item alike). Throws ProviderError: parseFailed when
    // the bytes do not decode or lack the "claudeAiOauth" section, missingCredentials when the token
    // is absent or blank.
    static ClaudeCodeCredentials parse(std::string_view bytes);

    bool operator==(const ClaudeCodeCredentials&) const = default;
};

} // namespace tw
