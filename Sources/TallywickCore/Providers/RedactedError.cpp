// Rebuilding an error through its own factories with scrubbed texts.
#include "Providers/RedactedError.hpp"

#include "HostAPI/HTTPAPIError.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/MCP/MCPError.hpp"
#include "Support/MCP/MCPOAuthError.hpp"

#include <optional>

namespace tw::detail {

namespace {

// Takes secret values out of an error by scrubbing its texts and building a new error of the same
// kind. redactedError() is the way in: it compares the whole description with its scrubbed form
// and returns the original when they agree. Otherwise it picks the overload for the error's
// concrete type, then scrubs the rebuilt description once more as a check. If the type is not one
// of the four, or the check fails, an UnknownError with the scrubbed description takes its place.
ProviderError redacted(const ProviderError& error, const FetchSecrets& secrets) {
    const auto s = [&](const std::string& text) { return secrets.scrub(text); };
    // Scrubbed once for all the cases. Each path moves it into exactly one factory call and
    // returns, so it is not read after the move.
    std::string provider = s(error.provider());
    switch (error.kind()) {
    case ProviderError::Kind::missingCredentials:
        // A missing setting shares its kind with missing credentials and differs only by this
        // flag. Without the test it would come back as a credentials error.
        if (error.isMissingSetting()) {
            return ProviderError::missingSetting(std::move(provider), s(error.detail()));
        }
        return ProviderError::missingCredentials(std::move(provider), s(error.detail()));
    case ProviderError::Kind::invalidCredentials:
        return ProviderError::invalidCredentials(std::move(provider));
    case ProviderError::Kind::insufficientPermissions:
        return ProviderError::insufficientPermissions(std::move(provider), s(error.detail()));
    case ProviderError::Kind::rateLimited:
        // The retry time is passed on unchanged, so redaction does not alter how long a caller is
        // told to wait.
        return ProviderError::rateLimited(std::move(provider), error.retryAfter());
    case ProviderError::Kind::apiError: {
        // An absent detail stays absent instead of turning into an empty text.
        std::optional<std::string> detail = error.apiDetail();
        if (detail) {
            detail = s(*detail);
        }
        return ProviderError::apiError(std::move(provider), error.status(), std::move(detail));
    }
    case ProviderError::Kind::notAvailable:
        return ProviderError::notAvailable(std::move(provider), s(error.detail()));
    // Leaves the switch for the return below it, which also gives the function a result for a
    // value outside the listed kinds.
    case ProviderError::Kind::parseFailed:
        break;
    }
    return ProviderError::parseFailed(std::move(provider), s(error.detail()));
}

HTTPAPIError redacted(const HTTPAPIError& error, const FetchSecrets& secrets) {
    // Only the two kinds whose payload is scrubbed are rebuilt; a timeout or a cancellation comes
    // back as a plain copy.
    switch (error.kind()) {
    case HTTPAPIError::Kind::hostNotAllowed:
        return HTTPAPIError::hostNotAllowed(secrets.scrub(error.payload()));
    case HTTPAPIError::Kind::transport:
        return HTTPAPIError::transport(secrets.scrub(error.payload()));
    case HTTPAPIError::Kind::timedOut:
    case HTTPAPIError::Kind::cancelled:
        break;
    }
    return error;
}

MCPError redacted(const MCPError& error, const FetchSecrets& secrets) {
    switch (error.kind()) {
    case MCPError::Kind::transport:
        return MCPError::transport(secrets.scrub(error.detail()));
    // The numeric code is kept, so a caller can still tell one RPC failure from another.
    case MCPError::Kind::rpcError:
        return MCPError::rpcError(error.code(), secrets.scrub(error.detail()));
    case MCPError::Kind::toolFailed:
        // The tool name is scrubbed like the detail, because both are texts carried by the error.
        return MCPError::toolFailed(secrets.scrub(error.tool()), secrets.scrub(error.detail()));
    case MCPError::Kind::unexpectedResponse:
        return MCPError::unexpectedResponse(secrets.scrub(error.detail()));
    case MCPError::Kind::unauthorized:
        break;
    }
    return error;
}

// The kinds that end in break are copied as they are. A new kind that carries text needs a case of
// its own here, or its text would pass through unscrubbed.
MCPOAuthError redacted(const MCPOAuthError& error, const FetchSecrets& secrets) {
    switch (error.kind()) {
    case MCPOAuthError::Kind::discoveryFailed:
        return MCPOAuthError::discoveryFailed(secrets.scrub(error.detail()));
    case MCPOAuthError::Kind::registrationFailed:
        return MCPOAuthError::registrationFailed(secrets.scrub(error.detail()));
    case MCPOAuthError::Kind::tokenRequestFailed:
        return MCPOAuthError::tokenRequestFailed(secrets.scrub(error.detail()));
    case MCPOAuthError::Kind::stateMismatch:
    case MCPOAuthError::Kind::userCancelled:
    case MCPOAuthError::Kind::notConnected:
    case MCPOAuthError::Kind::redirectTooLarge:
        break;
    }
    return error;
}

} // namespace

std::shared_ptr<const Error> redactedError(const std::shared_ptr<const Error>& error, const FetchSecrets& secrets) {
    if (!error) {
        return error;
    }
    const std::string text = error->localizedDescription();
    const std::string scrubbed = secrets.scrub(text);
    // Returns the same object, not a copy, so an error without a secret in its description keeps
    // its identity and its concrete type.
    if (scrubbed == text) {
        return error;
    }
    std::shared_ptr<const Error> rebuilt;
    // The overloads are chosen by static type, so the cast has to come first. Each result is
    // stored under its own class, which lets later code still cast to it.
    if (const auto* provider = dynamic_cast<const ProviderError*>(error.get())) {
        rebuilt = std::make_shared<const ProviderError>(redacted(*provider, secrets));
    } else if (const auto* http = dynamic_cast<const HTTPAPIError*>(error.get())) {
        rebuilt = std::make_shared<const HTTPAPIError>(redacted(*http, secrets));
    } else if (const auto* mcp = dynamic_cast<const MCPError*>(error.get())) {
        rebuilt = std::make_shared<const MCPError>(redacted(*mcp, secrets));
    } else if (const auto* oauth = dynamic_cast<const MCPOAuthError*>(error.get())) {
        rebuilt = std::make_shared<const MCPOAuthError>(redacted(*oauth, secrets));
    }
    // A value that only appears where two texts meet (the provider name and a detail) survives a
    // field-by-field rebuild; then only the whole text, scrubbed, is safe to keep.
    if (rebuilt) {
        const std::string again = rebuilt->localizedDescription();
        // Scrubbing serves as the test here: if it changes nothing, no noted value is left in the
        // rebuilt description.
        if (secrets.scrub(again) == again) {
            return rebuilt;
        }
    }
    // Uses the text scrubbed as a whole at the start. The kind and its payloads are lost on this
    // path, so callers can only show the message.
    return std::make_shared<const UnknownError>(scrubbed);
}

} // namespace tw::detail
