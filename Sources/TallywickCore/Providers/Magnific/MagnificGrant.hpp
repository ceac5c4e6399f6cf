// The OAuth grant of a Magnific account: the client registration, the tokens and the authorization
// server's endpoints, kept as compact JSON in the account's second keychain item. The browser
// sign-in makes the first one; every refresh replaces it.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Support/MCP/MCPOAuth.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

// A plain record: the four optional fields start absent.
struct MagnificGrant {
    std::string clientID;
    std::optional<std::string> clientSecret;
    std::string accessToken;
    std::optional<std::string> refreshToken;
    // Absent when the server gave the token no lifetime.
    std::optional<Date> expiresAt;
    std::string tokenEndpoint;
    std::string authorizationEndpoint;
    std::string issuer;
    // The resource indicator sent with token requests.
    std::optional<std::string> resource;

    // Without expiresAt never; otherwise exactly when now + leeway seconds is at or after it.
    bool isExpired(Date now, double leeway) const;

    // The grant's authorization server with its issuer and two endpoints (no registration endpoint,
    // methods or scopes); absent when those texts do not make server metadata.
    std::optional<MCPOAuth::ServerMetadata> serverMetadata() const;

    // Whether a stored text is a grant rather than an API key: trimmed, it starts with "{" and holds
    // the member name "accessToken" in double quotes.
    static bool looksLikeGrant(std::string_view text);

    // The field names as members, absent optionals left out, expiresAt in the encoder's date form
    // (seconds since 2001 by default). Decoding needs the five texts and ignores unknown members.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static MagnificGrant decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const MagnificGrant&) const = default;
};

} // namespace tw
