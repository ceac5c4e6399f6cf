// The sign-in token the Codex command-line tool keeps in its auth file, borrowed for one fetch and
// never stored by us.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct CodexCredentials {
    // Trimmed of white space and line breaks; never empty.
    std::string accessToken;
    // The account id exactly as stored, not trimmed.
    std::optional<std::string> accountID;

    // From the auth file's bytes. Throws ProviderError::missingCredentials when they do not decode
    // or hold no non-blank "tokens.access_token".
    static CodexCredentials parse(std::string_view bytes);

    bool operator==(const CodexCredentials&) const = default;
};

} // namespace tw
