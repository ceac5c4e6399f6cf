// The Magnific sign-in, step by step, and the grant's stored text.
#include "MagnificConnect.hpp"

#include "LoopbackOAuthListener.hpp"
#include "OpenExternalURL.hpp"

#include "Foundation/Date.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/SecretNotingHTTP.hpp"
#include "Providers/FetchOutcome.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/RedactedError.hpp"
#include "Support/MCP/MCPError.hpp"
#include "Support/MCP/MCPOAuth.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/MCP/MCPOAuthTokens.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace tw {

namespace {

// The browser's "error" value comes from whoever reached the listener first, in up to 32 KiB: it is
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

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The sign-in's scopes, with "offline_access" when the server offers it: a server that follows
// OpenID Connect issues a refresh token only for that scope, and without one the grant ends with
// its first access token.
std::vector<std::string> scopesFor(const MCPOAuth::ServerMetadata& server) {
    std::vector<std::string> list = MagnificConnect::scopes();
    if (server.scopesSupported && contains(*server.scopesSupported, "offline_access") &&
        !contains(list, "offline_access")) {
        list.emplace_back("offline_access");
    }
    return list;
}

// Rethrows the sign-in's failure with every noted secret blanked from its texts: the caller shows and
// logs it after the sign-in's blanking has ended. A failure that quotes none is rethrown as it is.
[[noreturn]] void rethrowScrubbed(std::exception_ptr thrown, const detail::FetchSecrets& secrets) {
    const std::shared_ptr<const Error> captured = detail::capturedError(thrown);
    const std::shared_ptr<const Error> scrubbed = detail::redactedError(captured, secrets);
    if (scrubbed == captured) {
        std::rethrow_exception(thrown);
    }
    if (const auto* oauth = dynamic_cast<const MCPOAuthError*>(scrubbed.get())) {
        throw *oauth;
    }
    if (const auto* http = dynamic_cast<const HTTPAPIError*>(scrubbed.get())) {
        throw *http;
    }
    if (const auto* mcp = dynamic_cast<const MCPError*>(scrubbed.get())) {
        throw *mcp;
    }
    if (const auto* provider = dynamic_cast<const ProviderError*>(scrubbed.get())) {
        throw *provider;
    }
    throw UnknownError(scrubbed->localizedDescription());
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
                                       const HTTPAPI& http, const LoggerAPI& logger, const OpenURL& openURL,
                                       double redirectWait) {
    // The client secret, the code, the verifier, the tokens and whatever credentials the requests
    // carry are blanked from every text made during the sign-in (log lines and error excerpts), and
    // from the failure it ends with.
    const auto secrets = std::make_shared<detail::FetchSecrets>();
    const detail::FetchSecrets::Scope scope(secrets);
    // Not owned: the caller's client outlives the sign-in.
    const detail::SecretNotingHTTP noting(std::shared_ptr<const HTTPAPI>(std::shared_ptr<const HTTPAPI>(), &http),
                                          secrets);
    try {
        return signIn(resourceURL, allowedHosts, noting, logger, openURL, redirectWait, *secrets);
    } catch (...) {
        rethrowScrubbed(std::current_exception(), *secrets);
    }
}

MagnificGrant MagnificConnect::signIn(const URL& resourceURL, const std::vector<std::string>& allowedHosts,
                                      const HTTPAPI& http, const LoggerAPI& logger, const OpenURL& openURL,
                                      double redirectWait, detail::FetchSecrets& secrets) {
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
    if (registration.clientSecret) {
        secrets.add(*registration.clientSecret);
    }
    const MCPOAuth::AuthorizationRequest request = MCPOAuth::authorizationRequest(
        server, registration.clientID, listener.redirectURI(), resource, scopesFor(server));
    secrets.add(request.codeVerifier);
    if (!isHTTPS(request.url)) {
        // The address comes from the server's metadata; the desktop would open a file or run a script
        // just as readily as it shows a page.
        listener.stop();
        throw MCPOAuthError::discoveryFailed("the authorization endpoint is not an https address");
    }

    openURL(request.url);
    const LoopbackOAuthListener::Callback callback = listener.waitForCallback(redirectWait, request.state);
    if (callback.code) {
        secrets.add(*callback.code);
    }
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
    secrets.add(tokens.accessToken);
    if (tokens.refreshToken) {
        secrets.add(*tokens.refreshToken);
    }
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
