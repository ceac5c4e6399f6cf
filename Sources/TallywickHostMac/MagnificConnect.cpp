// The Magnific sign-in, step by step, and the grant's stored text.
#include "MagnificConnect.hpp"

#include "LoopbackOAuthListener.hpp"
#include "OpenExternalURL.hpp"

#include "Foundation/Date.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/Text.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Support/MCP/MCPOAuth.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/MCP/MCPOAuthTokens.hpp"

#include <optional>

namespace tw {

namespace {

// The browser's "error" value comes from whoever reached the listener first, in up to 8 KB: it is
// shown to the user, so it loses its control characters and is cut like every other quoted detail.
std::string browserError(std::string_view value) {
    std::string kept;
    for (const char32_t c : Text::codePoints(Text::decodingReplacingInvalid(value))) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            continue;
        }
        kept += Text::fromCodePoint(c);
    }
    if (Text::characterCount(kept) <= MagnificConnect::errorDetailLimit) {
        return kept;
    }
    return Text::prefixCharacters(kept, MagnificConnect::errorDetailLimit) + "\u2026";
}

// Every character compared, whatever the first difference, so the comparison time tells nothing.
bool sameState(const std::optional<std::string>& received, const std::string& expected) {
    if (!received || received->size() != expected.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>((*received)[i] ^ expected[i]);
    }
    return difference == 0;
}

std::optional<URL> registrationURL(const MCPOAuth::ServerMetadata& server) {
    if (!server.registrationEndpoint) {
        return std::nullopt;
    }
    std::optional<URL> url = URL::make(*server.registrationEndpoint);
    if (!url || !url->scheme() || !url->host()) {
        return std::nullopt;
    }
    return url;
}

bool isHTTPS(const URL& url) {
    return url.scheme() && Text::asciiLowercased(*url.scheme()) == "https" && url.host() && !url.host()->empty();
}

} // namespace

const std::vector<std::string>& MagnificConnect::scopes() {
    static const std::vector<std::string> list{"openid", "profile", "email", "mcp:custom-audience"};
    return list;
}

std::vector<std::string> MagnificConnect::allowedHosts() {
    return {std::string(MagnificDescriptor::mcpHost), std::string(MagnificDescriptor::authorizationHost)};
}

void MagnificConnect::openInBrowser(const URL& url) {
    (void)openExternalURL(url);
}

MagnificGrant MagnificConnect::connect(const HTTPAPI& http, const LoggerAPI& logger, const OpenURL& openURL) {
    return connect(MagnificDescriptor::mcpEndpoint(), allowedHosts(), http, logger, openURL);
}

MagnificGrant MagnificConnect::connect(const URL& resourceURL, const std::vector<std::string>& allowedHosts,
                                       const HTTPAPI& http, const LoggerAPI& logger, const OpenURL& openURL) {
    const MCPOAuth::Discovery discovery = MCPOAuth::discover(resourceURL, http, allowedHosts);
    const MCPOAuth::ServerMetadata& server = discovery.server;
    const std::optional<std::string>& resource = discovery.resource.resource;
    logger.info("magnific", "discovered authorization server " + server.issuer);

    // Its destructor stops it too, so a failure thrown from any step below leaves the port free.
    LoopbackOAuthListener listener;
    const std::optional<URL> registrationEndpoint = registrationURL(server);
    if (!registrationEndpoint) {
        listener.stop();
        throw MCPOAuthError::registrationFailed("the authorization server offers no dynamic registration");
    }
    const MCPOAuth::ClientRegistration registration =
        MCPOAuth::register_(*registrationEndpoint, clientName, listener.redirectURI(), http, allowedHosts);
    const MCPOAuth::AuthorizationRequest request =
        MCPOAuth::authorizationRequest(server, registration.clientID, listener.redirectURI(), resource, scopes());
    if (!isHTTPS(request.url)) {
        // The address comes from the server's metadata; the desktop would open a file or run a script
        // just as readily as it shows a page.
        listener.stop();
        throw MCPOAuthError::discoveryFailed("the authorization endpoint is not an https address");
    }

    openURL(request.url);
    const LoopbackOAuthListener::Callback callback = listener.waitForCallback(redirectWait);
    if (callback.error) {
        listener.stop();
        throw MCPOAuthError::tokenRequestFailed(browserError(*callback.error));
    }
    if (!sameState(callback.state, request.state)) {
        listener.stop();
        throw MCPOAuthError::stateMismatch();
    }
    if (!callback.code) {
        listener.stop();
        throw MCPOAuthError::userCancelled();
    }

    const MCPOAuth::TokenSet tokens =
        MCPOAuth::exchange(server, registration.clientID, registration.clientSecret, *callback.code,
                           request.codeVerifier, request.redirectURI, resource, http, allowedHosts, Date::now());
    listener.stop();
    return MagnificGrant{
        .clientID = registration.clientID,
        .clientSecret = registration.clientSecret,
        .accessToken = tokens.accessToken,
        .refreshToken = tokens.refreshToken,
        .expiresAt = tokens.expiresAt,
        .tokenEndpoint = server.tokenEndpoint,
        .authorizationEndpoint = server.authorizationEndpoint,
        .issuer = server.issuer,
        .resource = resource,
    };
}

std::string MagnificConnect::encode(const MagnificGrant& grant) {
    std::string text = JSONEncoder{}.encode(grant);
    if (!Text::isValidUTF8(text)) {
        throw MCPOAuthError::tokenRequestFailed("could not encode the grant");
    }
    return text;
}

} // namespace tw
