// A Google Cloud service account read from the JSON key file the user pastes, and the bearer token it
// earns: a signed assertion (a compact RS256 JWT) is exchanged at Google's OAuth 2.0 token endpoint
// for a short-lived read-only Analytics token, which a process-wide cache serves until shortly
// before it lapses. Nothing here touches the disk; the key file stays in the keychain and the token
// only in memory.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/UUID.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct FetchContext;

struct GoogleServiceAccount {
    // "client_email" of the key file; never empty.
    std::string clientEmail;
    // "private_key" of the key file repaired by normalizePEM: always one complete PEM block.
    std::string privateKeyPEM;

    // The record of a pasted key file; absent when the text is not a JSON object with a non-empty
    // "client_email" string and a "private_key" string holding a repairable PEM block. Line breaks
    // that pasting put inside string values are tolerated.
    static std::optional<GoogleServiceAccount> make(std::string_view json);

    // One PEM block rebuilt from the damaged forms pasting produces: "\n" escapes left in, the body
    // on one line or wrapped at another width, a closing label that differs from the opening one.
    // The result has the opening label on both boundary lines, 64-character body lines, and no
    // final line feed. Absent without a begin boundary, its closing hyphens, an end boundary, or a
    // body between them.
    static std::optional<std::string> normalizePEM(std::string_view pem);

    // The signed assertion for a token request at `now`: header and claims as compact JSON with
    // sorted keys and unescaped "/", each base64url-encoded, and the RS256 signature. Throws
    // CryptoError when the key cannot sign (unreadable, not RSA, shorter than 2048 bits).
    std::string assertion(Date now) const;

    // A bearer token for the context's account: from the cache while it is still good at
    // `context.now`, otherwise exchanged once through `context.http`. Throws ProviderError carrying
    // `provider` for a key that cannot sign, a refused grant and the endpoint's failures; the HTTP
    // service's own errors pass through unchanged. Nothing is cached on failure.
    std::string accessToken(const FetchContext& context, const std::string& provider) const;

    // Forgets every cached token of the account, whatever client e-mail it was stored under.
    static void discardToken(const UUID& accountID);

    // Google's OAuth 2.0 token endpoint: where assertions are exchanged, and their audience.
    static const URL& tokenURL();
    // The one scope asked for: Google Analytics, read only.
    static constexpr std::string_view scope = "https://www.googleapis.com/auth/analytics.readonly";

    // A stated token lifetime is kept within [0, maximumLifetime] seconds, and the token is reused
    // until `renewalMargin` seconds before it ends; without a stated lifetime, for
    // `defaultLifetime` seconds.
    static constexpr double maximumLifetime = 86'400;
    static constexpr double renewalMargin = 300;
    static constexpr double defaultLifetime = 3'600;

    GoogleServiceAccount(std::string clientEmail, std::string privateKeyPEM);
    GoogleServiceAccount(const GoogleServiceAccount&) = default;
    GoogleServiceAccount& operator=(const GoogleServiceAccount&) = default;
    GoogleServiceAccount(GoogleServiceAccount&&) noexcept = default;
    GoogleServiceAccount& operator=(GoogleServiceAccount&&) noexcept = default;
    // Wipes the key text, so it does not linger in freed memory.
    ~GoogleServiceAccount();

    bool operator==(const GoogleServiceAccount&) const = default;

private:
    class TokenCache;
    static TokenCache& cache();
};

} // namespace tw
