// The user texts of the sign-in errors.
#include "Support/MCP/MCPOAuthError.hpp"

#include <utility>

namespace tw {

// Builds the sign-in errors. Each named factory pairs one kind with its complete user text and
// passes both to this private constructor, which gives the text to MessageError and keeps the kind
// and the bare detail for callers that branch on them. Only tokenRequestFailed carries more: it
// attaches the endpoint's answer once the error exists.
MCPOAuthError::MCPOAuthError(Kind kind, std::string detail, std::string text)
    : MessageError(std::move(text))
    , kind_(kind)
    , detail_(std::move(detail)) {}

MCPOAuthError MCPOAuthError::discoveryFailed(std::string detail) {
    // Joined before the return because detail is moved from there; the text needs its own copy of
    // the words.
    std::string text = "OAuth discovery failed: " + detail;
    return MCPOAuthError(Kind::discoveryFailed, std::move(detail), std::move(text));
}

MCPOAuthError MCPOAuthError::registrationFailed(std::string detail) {
    std::string text = "Could not register with the authorization server: " + detail;
    return MCPOAuthError(Kind::registrationFailed, std::move(detail), std::move(text));
}

MCPOAuthError MCPOAuthError::tokenRequestFailed(std::string detail, std::optional<TokenAnswer> answer) {
    std::string text = "Token request failed: " + detail;
    MCPOAuthError error(Kind::tokenRequestFailed, std::move(detail), std::move(text));
    // The constructor takes no answer, so it is set here; it stays absent when the caller passed
    // none.
    error.tokenAnswer_ = std::move(answer);
    return error;
}

MCPOAuthError MCPOAuthError::stateMismatch() {
    return MCPOAuthError(Kind::stateMismatch, {},
                         "The sign-in response did not match this request. Try connecting again.");
}

MCPOAuthError MCPOAuthError::userCancelled() {
    return MCPOAuthError(Kind::userCancelled, {}, "Sign-in was cancelled.");
}

MCPOAuthError MCPOAuthError::notConnected() {
    return MCPOAuthError(Kind::notConnected, {}, "Not connected yet. Click Connect to sign in.");
}

MCPOAuthError MCPOAuthError::redirectTooLarge() {
    return MCPOAuthError(Kind::redirectTooLarge, {},
                         "The browser's sign-in request was too large to read. Clear the browser's cookies for "
                         "127.0.0.1, then try connecting again.");
}

} // namespace tw
