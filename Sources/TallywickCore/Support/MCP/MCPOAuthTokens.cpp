// Authorization URLs with PKCE, and the token endpoint's code exchange and refresh.
#include "Support/MCP/MCPOAuthTokens.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/URLComponents.hpp"
#include "HostAPI/BodyExcerpt.hpp"
#include "Support/MCP/MCPHTTP.hpp"
#include "Support/MCP/MCPOAuthError.hpp"

#include <algorithm>
#include <utility>

namespace tw::MCPOAuth {

namespace {

// Token requests get this long.
constexpr double tokenTimeout = 20;
// 24 bytes make a 32-character state without "=" padding.
constexpr std::size_t stateByteCount = 24;

// The token endpoint's JSON answer. A lifetime must be a JSON integer: "3600" in quotes does not read.
struct RawTokenResponse {
    // Builds the browser's authorization URL, then trades the resulting code, or later a refresh
    // token, for a TokenSet. authorizationRequest returns the state and verifier beside the URL;
    // the caller keeps both, checks the state when the redirect arrives, and passes the verifier
    // and the same redirect URI to exchange. exchange and refresh merely choose the form fields,
    // while requestTokens sends, checks and decodes for both. A lifetime becomes an absolute date
    // counted from the caller's now, which isExpired compares later.
    std::string accessToken;
    std::optional<std::string> refreshToken;
    std::optional<int64_t> expiresIn;
    std::optional<std::string> scope;

    static RawTokenResponse decode(const JSONDecoder::KeyedContainer& c) {
        RawTokenResponse raw;
        // The one required member: an answer without it fails to decode, and requestTokens reports
        // that as an unreadable token response even though the status was 200.
        raw.accessToken = c.decode<std::string>("access_token");
        raw.refreshToken = c.decodeIfPresent<std::string>("refresh_token");
        raw.expiresIn = c.decodeIfPresent<int64_t>("expires_in");
        raw.scope = c.decodeIfPresent<std::string>("scope");
        return raw;
    }
};

// What a refusing token endpoint said, kept on the error so that callers can tell a refused grant
// ("invalid_grant") from a server that is merely unwell or busy.
MCPOAuthError::TokenAnswer refusal(const HTTPResponse& response) {
    MCPOAuthError::TokenAnswer answer;
    answer.statusCode = response.statusCode;
    // A body that is not JSON, such as a proxy's HTML page, just leaves oauthError absent; the
    // status, retry hint and excerpt are still filled in for the caller to judge.
    if (const std::optional<JSONValue> body = JSONValue::parse(detail::bodyBytes(response))) {
        answer.oauthError = body->string("error");
    }
    answer.retryAfter = response.header("Retry-After");
    answer.excerpt = detail::bodyExcerpt(response, detail::excerptLimit);
    return answer;
}

// A text that is a URL; the empty text is not, though it reads as an empty reference.
std::optional<URL> endpointURL(const std::string& text) {
    return text.empty() ? std::nullopt : URL::make(text);
}

// The shared procedure of exchange and refresh.
TokenSet requestTokens(const ServerMetadata& server, std::map<std::string, std::string> fields,
                       const std::optional<std::string>& clientSecret, const std::optional<std::string>& resource,
                       const HTTPAPI& http, const std::vector<std::string>& allowedHosts, Date now) {
    // The secret travels as a form field. A public client, which has none, sends no such field at
    // all rather than an empty one.
    if (clientSecret) {
        fields["client_secret"] = *clientSecret;
    }
    if (resource) {
        fields["resource"] = *resource;
    }
    // Checked before sending, so a bad endpoint text does not use up the single-use code or the
    // refresh token.
    const std::optional<URL> endpoint = endpointURL(server.tokenEndpoint);
    if (!endpoint) {
        throw MCPOAuthError::discoveryFailed("token endpoint was not a URL");
    }
    const std::string body = formEncode(fields);
    const HTTPRequest request(*endpoint, "POST",
                              {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}},
                              std::vector<uint8_t>(body.begin(), body.end()), tokenTimeout);
    // The endpoint comes from the server's metadata, so the caller's list may not name its host;
    // the helper adds it for this request. A failed send passes through as it was thrown.
    const HTTPResponse response = http.send(request, detail::hostsWithOwnFirst(*endpoint, allowedHosts));
    // Exactly 200 counts as success; another 2xx status such as 201 is treated as a refusal too.
    if (response.statusCode != 200) {
        throw MCPOAuthError::tokenRequestFailed(detail::statusDetail(response), refusal(response));
    }
    RawTokenResponse raw;
    try {
        raw = JSONDecoder{}.decode<RawTokenResponse>(detail::bodyBytes(response));
    } catch (const DecodingError&) {
        // The answer is still attached, with status 200, so a caller can tell an unusable reply
        // from a refusal. The excerpt stays empty because this body may hold tokens.
        throw MCPOAuthError::tokenRequestFailed(
            "token response was not readable JSON",
            MCPOAuthError::TokenAnswer{200, std::nullopt, std::nullopt, std::nullopt});
    }
    std::optional<Date> expiresAt;
    if (raw.expiresIn) {
        // Clamped as an integer before the conversion to double. A lifetime of 3600 expires one
        // hour after now, -5 becomes 0 and so expires at once, and 1000000000000 is held to
        // 315360000 seconds.
        const int64_t lifetime = std::clamp<int64_t>(*raw.expiresIn, 0, maximumTokenLifetime);
        expiresAt = now.addingTimeInterval(static_cast<double>(lifetime));
    }
    // After a refresh whose answer has no refresh token, this one is absent too, and the caller
    // has to go on with the token it sent.
    return TokenSet(std::move(raw.accessToken), std::move(raw.refreshToken), expiresAt, std::move(raw.scope));
}

} // namespace

bool TokenSet::isExpired(Date now, double leeway) const {
    // With a leeway of 60, a token that expires at 12:00:00 counts as expired from 11:59:00 on,
    // which leaves time to refresh it before use.
    return expiresAt && now.addingTimeInterval(leeway) >= *expiresAt;
}

// These names are the stored form, not the endpoint's snake_case members that RawTokenResponse
// reads. They must stay the same as those in encode, or saved tokens can no longer be read back.
TokenSet TokenSet::decode(const JSONDecoder::KeyedContainer& c) {
    return TokenSet(c.decode<std::string>("accessToken"), c.decodeIfPresent<std::string>("refreshToken"),
                    c.decodeIfPresent<Date>("expiresAt"), c.decodeIfPresent<std::string>("scope"));
}

void TokenSet::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("accessToken", accessToken);
    c.encodeIfPresent("refreshToken", refreshToken);
    c.encodeIfPresent("expiresAt", expiresAt);
    c.encodeIfPresent("scope", scope);
}

AuthorizationRequest authorizationRequest(const ServerMetadata& server, std::string_view clientID,
                                          std::string_view redirectURI, const std::optional<std::string>& resource,
                                          const std::vector<std::string>& scopes, const PKCE::ByteSource& randomBytes) {
    // The verifier's bytes are drawn first and the state's second.
    std::string verifier = PKCE::codeVerifier(randomBytes);
    // Hashed from the finished verifier text, not its raw bytes. The browser URL carries this
    // challenge, and the server later recomputes it from the verifier that exchange sends.
    const std::string challenge = PKCE::codeChallenge(verifier);
    std::string state = PKCE::urlSafeBase64(PKCE::draw(randomBytes, stateByteCount));

    // Empty text is turned away first, for the same reason as in endpointURL.
    std::optional<URLComponents> components =
        server.authorizationEndpoint.empty() ? std::nullopt : URLComponents::make(server.authorizationEndpoint);
    if (!components) {
        throw MCPOAuthError::discoveryFailed("authorization endpoint was not a URL");
    }
    // A query the endpoint already carries is kept ahead of ours, as OAuth requires of clients.
    std::vector<URLQueryItem> items = components->queryItems.value_or(std::vector<URLQueryItem>{});
    items.emplace_back("response_type", "code");
    items.emplace_back("client_id", std::string(clientID));
    items.emplace_back("redirect_uri", std::string(redirectURI));
    // Copied, not moved, because the same state is returned to the caller below.
    items.emplace_back("state", state);
    items.emplace_back("code_challenge", challenge);
    items.emplace_back("code_challenge_method", "S256");
    if (!scopes.empty()) {
        std::string joined;
        for (const std::string& scope : scopes) {
            // The space goes in front of each scope once joined holds text, so "a" and "b" give "a
            // b" with no space at either end.
            joined += (joined.empty() ? "" : " ") + scope;
        }
        items.emplace_back("scope", std::move(joined));
    }
    // An OpenID provider (one that lists offline_access) ignores that scope unless the user is asked
    // to consent, and then issues no refresh token: the grant would end with its first access token.
    const auto listed = [](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), "offline_access") != list.end();
    };
    // Both sides must name the scope: requested here and listed by the server. Metadata without a
    // scope list adds no prompt.
    if (listed(scopes) && server.scopesSupported && listed(*server.scopesSupported)) {
        items.emplace_back("prompt", "consent");
    }
    if (resource) {
        items.emplace_back("resource", *resource);
    }
    // This replaces the whole query, which is why items began with the endpoint's own: an endpoint
    // ending in "?tenant=a" gives "?tenant=a&response_type=code" and so on.
    components->queryItems = std::move(items);
    std::optional<URL> url = components->url();
    if (!url) {
        throw MCPOAuthError::discoveryFailed("could not build the authorization URL");
    }
    return AuthorizationRequest{std::move(*url), std::move(state), std::move(verifier), std::string(redirectURI)};
}

// The redirect URI must be the text authorizationRequest sent and the verifier the one it
// returned, since the server checks both against the request that produced the code.
TokenSet exchange(const ServerMetadata& server, std::string_view clientID,
                  const std::optional<std::string>& clientSecret, std::string_view code, std::string_view codeVerifier,
                  std::string_view redirectURI, const std::optional<std::string>& resource, const HTTPAPI& http,
                  const std::vector<std::string>& allowedHosts, Date now) {
    return requestTokens(server,
                         {{"grant_type", "authorization_code"},
                          {"code", std::string(code)},
                          {"redirect_uri", std::string(redirectURI)},
                          {"code_verifier", std::string(codeVerifier)},
                          {"client_id", std::string(clientID)}},
                         clientSecret, resource, http, allowedHosts, now);
}

// No redirect URI or verifier is sent, as they belong to the code grant. No scope is sent either,
// which a server reads as the scope already granted.
TokenSet refresh(const ServerMetadata& server, std::string_view clientID,
                 const std::optional<std::string>& clientSecret, std::string_view refreshToken,
                 const std::optional<std::string>& resource, const HTTPAPI& http,
                 const std::vector<std::string>& allowedHosts, Date now) {
    return requestTokens(server,
                         {{"grant_type", "refresh_token"},
                          {"refresh_token", std::string(refreshToken)},
                          {"client_id", std::string(clientID)}},
                         clientSecret, resource, http, allowedHosts, now);
}

// The map supplies the name order. The fields b = "x y" and a = "1+2" give "a=1%2B2&b=x%20y"; an
// empty map gives an empty body.
std::string formEncode(const std::map<std::string, std::string>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) {
            body += '&';
        }
        body += detail::percentEncodedUnreserved(name) + "=" + detail::percentEncodedUnreserved(value);
    }
    return body;
}

} // namespace tw::MCPOAuth
