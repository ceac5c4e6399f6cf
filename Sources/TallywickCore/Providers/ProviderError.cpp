// The user texts of provider errors.
#include "Providers/ProviderError.hpp"

#include "Foundation/DateFormatter.hpp"
#include "Foundation/NumberText.hpp"

#include <utility>

namespace tw {

// Builds every provider error as one object that carries both the case with its payload, for code
// to act on, and the finished sentence, for the user to read. Callers go through the named
// factories; each composes its sentence first and only then moves its arguments into this private
// constructor, because a moved string could no longer be quoted. Payload a case does not use is
// passed as an empty string, nullopt or 0, which keeps equality between errors of one case
// meaningful.
ProviderError::ProviderError(Kind kind, std::string provider, std::string detail, std::optional<std::string> apiDetail,
                             std::optional<Date> retryAfter, int64_t status, std::string text)
    : MessageError(std::move(text))
    , kind_(kind)
    , provider_(std::move(provider))
    , detail_(std::move(detail))
    , apiDetail_(std::move(apiDetail))
    , retryAfter_(retryAfter)
    , status_(status) {}

// The hint is both the end of the sentence and the stored detail. "Postmark" with "Paste a
// Postmark server API token." reads "Postmark: no key stored yet. Paste a Postmark server API
// token."
ProviderError ProviderError::missingCredentials(std::string provider, std::string hint) {
    std::string text = provider + ": no key stored yet. " + hint;
    return ProviderError(Kind::missingCredentials, std::move(provider), std::move(hint), std::nullopt, std::nullopt, 0,
                         std::move(text));
}

ProviderError ProviderError::missingSetting(std::string provider, std::string sentence) {
    std::string text = provider + ": " + sentence;
    // Shares the kind of a missing key, so needsUserAction and isMissingCredentials are true for
    // it too.
    ProviderError error(Kind::missingCredentials, std::move(provider), std::move(sentence), std::nullopt, std::nullopt,
                        0, std::move(text));
    // Set after construction because the constructor takes no such argument. It alone separates
    // this error from a missing key, in isMissingSetting and in equality.
    error.settingMissing_ = true;
    return error;
}

ProviderError ProviderError::invalidCredentials(std::string provider) {
    std::string text = provider + " rejected this key. It may have been revoked or pasted incompletely.";
    return ProviderError(Kind::invalidCredentials, std::move(provider), {}, std::nullopt, std::nullopt, 0,
                         std::move(text));
}

ProviderError ProviderError::insufficientPermissions(std::string provider, std::string detail) {
    std::string text = provider + " key lacks a required permission: " + detail;
    return ProviderError(Kind::insufficientPermissions, std::move(provider), std::move(detail), std::nullopt,
                         std::nullopt, 0, std::move(text));
}

ProviderError ProviderError::rateLimited(std::string provider, std::optional<Date> retryAfter) {
    std::string text = provider + " is rate limiting us. ";
    if (retryAfter) {
        // The user's zone at the moment the error is made: the text tells them when, on their clock.
        const DateFormatter clock("en_US_POSIX", "HH:mm");
        // The sentence shows only hours and minutes; the full moment, day included, travels in
        // retryAfter for code that has to wait.
        text += "Retrying after " + clock.string(*retryAfter) + ".";
    } else {
        text += "Try again in a few minutes.";
    }
    return ProviderError(Kind::rateLimited, std::move(provider), {}, std::nullopt, retryAfter, 0, std::move(text));
}

ProviderError ProviderError::apiError(std::string provider, int64_t status, std::optional<std::string> detail) {
    std::string text = provider + " returned HTTP " + NumberText::integer(status);
    // Absent and empty details read alike: status 500 gives "returned HTTP 500." for both, while
    // "busy" gives "returned HTTP 500: busy".
    if (detail && !detail->empty()) {
        text += ": " + *detail;
    } else {
        text += ".";
    }
    // Copied before the optional is moved below. An absent and an empty detail both become ""
    // here, but apiDetail keeps them apart, so two such errors are not equal.
    std::string plain = detail.value_or("");
    return ProviderError(Kind::apiError, std::move(provider), std::move(plain), std::move(detail), std::nullopt, status,
                         std::move(text));
}

ProviderError ProviderError::notAvailable(std::string provider, std::string detail) {
    std::string text = provider + ": " + detail;
    return ProviderError(Kind::notAvailable, std::move(provider), std::move(detail), std::nullopt, std::nullopt, 0,
                         std::move(text));
}

ProviderError ProviderError::parseFailed(std::string provider, std::string detail) {
    std::string text = "Could not read " + provider + "'s response: " + detail;
    return ProviderError(Kind::parseFailed, std::move(provider), std::move(detail), std::nullopt, std::nullopt, 0,
                         std::move(text));
}

// Decided by kind alone, so a missing setting counts as well. A rate limit, an API error, an
// unavailable reading and an unreadable response all give false.
bool ProviderError::needsUserAction() const noexcept {
    return kind_ == Kind::missingCredentials || kind_ == Kind::invalidCredentials ||
           kind_ == Kind::insufficientPermissions;
}

} // namespace tw
