// The one error of the OAuth sign-in: discovery, registration, the token endpoint, the redirect
// listener and the sign-in flow all report through it. Each case has a fixed user text; three of
// them end in a short lower-case detail that says what went wrong.
#pragma once

#include "Foundation/Error.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tw {

class MCPOAuthError : public MessageError {
public:
    enum class Kind {
        discoveryFailed,
        registrationFailed,
        tokenRequestFailed,
        stateMismatch,
        userCancelled,
        notConnected,
        redirectTooLarge
    };

    // "OAuth discovery failed: <detail>"
    static MCPOAuthError discoveryFailed(std::string detail);
    // "Could not register with the authorization server: <detail>"
    static MCPOAuthError registrationFailed(std::string detail);
    // What the token endpoint answered when a token request failed on its answer. A caller that
    // must tell a refused grant from a passing outage judges these; the user text is the same.
    struct TokenAnswer {
        int64_t statusCode = 0;
        // The body's OAuth "error" code, when the body is a JSON object holding it as text.
        std::optional<std::string> oauthError;
        // The "Retry-After" header as sent.
        std::optional<std::string> retryAfter;
        // The redacted one-line body excerpt; never kept for a 200, whose body holds tokens.
        std::optional<std::string> excerpt;

        bool operator==(const TokenAnswer&) const = default;
    };

    // "Token request failed: <detail>"
    static MCPOAuthError tokenRequestFailed(std::string detail, std::optional<TokenAnswer> answer = std::nullopt);
    // "The sign-in response did not match this request. Try connecting again."
    static MCPOAuthError stateMismatch();
    // "Sign-in was cancelled."
    static MCPOAuthError userCancelled();
    // "Not connected yet. Click Connect to sign in."
    static MCPOAuthError notConnected();
    // The browser came back with this sign-in's redirect, but with a request head no browser should
    // send (its cookies for 127.0.0.1, in practice): said at once, with what to do about it.
    static MCPOAuthError redirectTooLarge();

    Kind kind() const noexcept { return kind_; }
    // The detail of the first three cases; "" for the others.
    const std::string& detail() const noexcept { return detail_; }
    // The token endpoint's answer behind tokenRequestFailed, when the request got one.
    const std::optional<TokenAnswer>& tokenAnswer() const noexcept { return tokenAnswer_; }
    // The user text, the same as what().
    std::string errorDescription() const { return localizedDescription(); }

    bool isDiscoveryFailed() const noexcept { return kind_ == Kind::discoveryFailed; }
    bool isRegistrationFailed() const noexcept { return kind_ == Kind::registrationFailed; }
    bool isTokenRequestFailed() const noexcept { return kind_ == Kind::tokenRequestFailed; }
    bool isStateMismatch() const noexcept { return kind_ == Kind::stateMismatch; }
    bool isUserCancelled() const noexcept { return kind_ == Kind::userCancelled; }
    bool isNotConnected() const noexcept { return kind_ == Kind::notConnected; }
    bool isRedirectTooLarge() const noexcept { return kind_ == Kind::redirectTooLarge; }

    // Same case and same detail (the token answer is not compared).
    bool operator==(const MCPOAuthError& other) const noexcept {
        return kind_ == other.kind_ && detail_ == other.detail_;
    }

private:
    MCPOAuthError(Kind kind, std::string detail, std::string text);

    Kind kind_;
    std::string detail_;
    std::optional<TokenAnswer> tokenAnswer_;
};

} // namespace tw
