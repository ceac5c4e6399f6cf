// The token half of the OAuth client: the browser URL of an authorization-code grant with PKCE
// (RFC 7636) and an optional resource indicator (RFC 8707), and the trade of a code, or later a
// refresh token, for tokens at the token endpoint (RFC 6749). Nothing here keeps state.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "Support/MCP/MCPOAuth.hpp"
#include "Support/MCP/PKCE.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::MCPOAuth {

// One authorization attempt: the URL for the browser and what the sign-in must keep to finish it.
struct AuthorizationRequest {
    URL url;
    // Must come back unchanged with the redirect.
    std::string state;
    // Sent only later, to the token endpoint.
    std::string codeVerifier;
    // Exactly as sent; the code exchange repeats it.
    std::string redirectURI;
};

// The tokens of one exchange or refresh. JSON members "accessToken", "refreshToken", "expiresAt" and
// "scope"; absent fields are left out, and the date takes the encoder's date form.
struct TokenSet {
    std::string accessToken;
    // Only when this very answer carried one; an old refresh token is never carried over here.
    std::optional<std::string> refreshToken;
    // Absent when the server gave no lifetime.
    std::optional<Date> expiresAt;
    std::optional<std::string> scope;

    TokenSet() = default;
    TokenSet(std::string accessToken_, std::optional<std::string> refreshToken_, std::optional<Date> expiresAt_,
             std::optional<std::string> scope_)
        : accessToken(std::move(accessToken_))
        , refreshToken(std::move(refreshToken_))
        , expiresAt(expiresAt_)
        , scope(std::move(scope_)) {}

    // Without expiresAt never; otherwise exactly when now + leeway seconds is at or after it.
    bool isExpired(Date now, double leeway) const;

    static TokenSet decode(const JSONDecoder::KeyedContainer& c);
    void encode(JSONEncoder::KeyedContainer& c) const;
    bool operator==(const TokenSet&) const = default;
};

// A lifetime the token endpoint states is held to 0 ... 10 years (of 365 days): a negative one means
// the token has already expired, and an absurd one must not push the expiry beyond any calendar.
constexpr int64_t maximumTokenLifetime = int64_t{10} * 365 * 86400;

// The verifier (32 bytes of the source), its S256 challenge and the state (the next 24 bytes), and
// the authorization endpoint with these query items after any it already has: response_type,
// client_id, redirect_uri, state, code_challenge, code_challenge_method, then scope (the scopes
// joined by one space) when there are any, then prompt "consent" when the scopes hold
// "offline_access" and the server's metadata lists it, then resource whenever one is given. Every byte outside
// the unreserved characters is percent-encoded (a space as %20, "+" as %2B). Throws
// MCPOAuthError::discoveryFailed when the endpoint is not a URL or the URL cannot be built.
AuthorizationRequest authorizationRequest(const ServerMetadata& server, std::string_view clientID,
                                          std::string_view redirectURI, const std::optional<std::string>& resource,
                                          const std::vector<std::string>& scopes,
                                          const PKCE::ByteSource& randomBytes = PKCE::randomBytes);

// Trades an authorization code for tokens. `now` is the moment the lifetime counts from. Throws
// MCPOAuthError::discoveryFailed (token endpoint not a URL, nothing sent), the send's HTTPAPIError
// unchanged, or MCPOAuthError::tokenRequestFailed, which carries the endpoint's status, OAuth error
// code and retry hint whenever the endpoint answered.
TokenSet exchange(const ServerMetadata& server, std::string_view clientID,
                  const std::optional<std::string>& clientSecret, std::string_view code, std::string_view codeVerifier,
                  std::string_view redirectURI, const std::optional<std::string>& resource, const HTTPAPI& http,
                  const std::vector<std::string>& allowedHosts, Date now);

// Trades a refresh token for new tokens, with the same failures as exchange.
TokenSet refresh(const ServerMetadata& server, std::string_view clientID,
                 const std::optional<std::string>& clientSecret, std::string_view refreshToken,
                 const std::optional<std::string>& resource, const HTTPAPI& http,
                 const std::vector<std::string>& allowedHosts, Date now);

// The form body: pairs in ascending byte order of their names, names and values with every byte
// outside the unreserved characters as "%XX" (a space is %20, never "+"), joined by "=" and "&".
std::string formEncode(const std::map<std::string, std::string>& fields);

} // namespace tw::MCPOAuth
