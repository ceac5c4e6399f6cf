// Strict decoding of the auth file: a key present with the wrong JSON type fails it whole, null
// counts as absent.
#include "Providers/Codex/CodexCredentials.hpp"

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/Text.hpp"
#include "Providers/Codex/CodexDescriptor.hpp"
#include "Providers/ProviderError.hpp"

namespace tw {
namespace {

// Decodes the auth file's JSON into two small private types, the outer holding the inner, and
// turns them into credentials. Both values are optional while decoding; parse alone then insists
// on the access token, and the account id may stay absent.
struct Tokens {
    std::optional<std::string> accessToken;
    std::optional<std::string> accountId;

    static Tokens decode(const JSONDecoder::KeyedContainer& c) {
        return Tokens{c.decodeIfPresent<std::string>("access_token"), c.decodeIfPresent<std::string>("account_id")};
    }
};

struct Root {
    std::optional<Tokens> tokens;

    static Root decode(const JSONDecoder::KeyedContainer& c) { return Root{c.decodeIfPresent<Tokens>("tokens")}; }
};

} // namespace

CodexCredentials CodexCredentials::parse(std::string_view bytes) {
    std::optional<Root> root;
    try {
        root = JSONDecoder().decode<Root>(bytes);
    } catch (const DecodingError&) {
        // Undecodable bytes are treated like a file without a token, so both end in the same
        // sign-in message.
        root.reset();
    }
    std::string token;
    if (root && root->tokens && root->tokens->accessToken) {
        token = Text::trimmed(*root->tokens->accessToken);
    }
    if (token.empty()) {
        throw ProviderError::missingCredentials(std::string(CodexDescriptor::providerName),
                                                "auth.json has no access token. Run `codex` to sign in again.");
    }
    // A non-empty token can only come from the branch above, which proves that root and its tokens
    // are set.
    return CodexCredentials{std::move(token), root->tokens->accountId};
}

} // namespace tw
