// The derived properties of each credential kind.
#include "Providers/CredentialKind.hpp"

#include "Foundation/Text.hpp"

#include <utility>

namespace tw {

// Builds the five forms of credential a provider can ask for and answers questions about them.
// Each factory sets the kind and only the members that kind uses; the accessors test the kind
// before relying on those members, so an unused one is not mistaken for real data. What the user
// types and what is read from storage are separate questions: a browser connection has no input
// field, yet its primary secret is read.
CredentialKind CredentialKind::apiKey(CredentialField field) {
    CredentialKind kind;
    kind.kind_ = Kind::apiKey;
    kind.field_ = std::move(field);
    return kind;
}

// `bothRequired` affects only `eitherFieldSuffices` and `isSatisfied` here; both fields are
// offered either way.
CredentialKind CredentialKind::apiKeyPair(CredentialField primary, CredentialField secondary, bool bothRequired) {
    CredentialKind kind;
    kind.kind_ = Kind::apiKeyPair;
    kind.field_ = std::move(primary);
    kind.secondary_ = std::move(secondary);
    kind.bothRequired_ = bothRequired;
    return kind;
}

CredentialKind CredentialKind::localProbe(std::string summary) {
    CredentialKind kind;
    kind.kind_ = Kind::localProbe;
    kind.summary_ = std::move(summary);
    return kind;
}

CredentialKind CredentialKind::oauthConnect(std::string summary) {
    CredentialKind kind;
    kind.kind_ = Kind::oauthConnect;
    kind.summary_ = std::move(summary);
    return kind;
}

// `connectSummary` goes into the same member the connect and probe kinds use, so `summary` serves
// all three, while `adds` is reported by `connectAdds` alone.
CredentialKind CredentialKind::apiKeyWithOptionalConnect(CredentialField field, std::string connectSummary,
                                                         std::string adds) {
    CredentialKind kind;
    kind.kind_ = Kind::apiKeyWithOptionalConnect;
    kind.field_ = std::move(field);
    kind.summary_ = std::move(connectSummary);
    kind.adds_ = std::move(adds);
    return kind;
}

std::optional<CredentialField> CredentialKind::primaryField() const {
    // Names every kind and has no default, so a compiler that checks enum switches can point out a
    // newly added kind.
    switch (kind_) {
    case Kind::apiKey:
    case Kind::apiKeyPair:
    case Kind::apiKeyWithOptionalConnect:
        return field_;
    case Kind::localProbe:
    case Kind::oauthConnect:
        break;
    }
    return std::nullopt;
}

std::optional<CredentialField> CredentialKind::secondaryField() const {
    if (kind_ == Kind::apiKeyPair) {
        return secondary_;
    }
    return std::nullopt;
}

// True for the same three kinds that have a primary field; a new kind with an input must be added
// in both places. A browser connection is false here but true in `readsPrimarySecret`.
bool CredentialKind::needsSecret() const noexcept {
    return kind_ == Kind::apiKey || kind_ == Kind::apiKeyPair || kind_ == Kind::apiKeyWithOptionalConnect;
}

bool CredentialKind::readsPrimarySecret() const noexcept {
    // A browser connection keeps its grant in the primary item, so it is read although nothing is typed.
    return kind_ != Kind::localProbe;
}

bool CredentialKind::readsSecondarySecret() const noexcept {
    // The optional connection lives in the secondary item although there is no second input.
    return kind_ == Kind::apiKeyPair || kind_ == Kind::apiKeyWithOptionalConnect;
}

// False for every kind but a pair, so false does not by itself mean that two values are needed.
bool CredentialKind::eitherFieldSuffices() const noexcept {
    return kind_ == Kind::apiKeyPair && !bothRequired_;
}

// The kind is tested first so that the unset field of a probe or a browser connection does not
// decide the answer.
bool CredentialKind::primaryIsPublic() const noexcept {
    return (kind_ == Kind::apiKey || kind_ == Kind::apiKeyPair || kind_ == Kind::apiKeyWithOptionalConnect) &&
           field_.isPublic;
}

// Read from the field, not from `bothRequired`: a pair whose two values are both needed can still
// hold two secrets (a key and its secret), and those stay masked.
bool CredentialKind::secondaryIsPublic() const noexcept {
    return kind_ == Kind::apiKeyPair && secondary_.isPublic;
}

// True only where connecting is the sole way in; the key with an optional connection answers
// through `offersOptionalConnect` instead.
bool CredentialKind::needsConnect() const noexcept {
    return kind_ == Kind::oauthConnect;
}

bool CredentialKind::offersOptionalConnect() const noexcept {
    return kind_ == Kind::apiKeyWithOptionalConnect;
}

std::optional<std::string> CredentialKind::connectAdds() const {
    if (kind_ == Kind::apiKeyWithOptionalConnect) {
        return adds_;
    }
    return std::nullopt;
}

std::optional<std::string> CredentialKind::summary() const {
    switch (kind_) {
    case Kind::localProbe:
    case Kind::oauthConnect:
    case Kind::apiKeyWithOptionalConnect:
        return summary_;
    case Kind::apiKey:
    case Kind::apiKeyPair:
        break;
    }
    return std::nullopt;
}

// Judges the typed values only. A key with an optional connection ignores `secondary`, so it is
// satisfied before anything is connected.
bool CredentialKind::isSatisfied(std::string_view primary, std::string_view secondary) const {
    // Trimmed first, so a value of nothing but spaces counts as missing.
    const auto nonBlank = [](std::string_view text) { return !Text::trimmed(text).empty(); };
    switch (kind_) {
    case Kind::apiKey:
    case Kind::apiKeyWithOptionalConnect:
        return nonBlank(primary);
    case Kind::apiKeyPair:
        // With an empty primary and "abc" as secondary, the pair passes when either value will do
        // and fails when both are required.
        return bothRequired_ ? nonBlank(primary) && nonBlank(secondary) : nonBlank(primary) || nonBlank(secondary);
    case Kind::localProbe:
    case Kind::oauthConnect:
        // Nothing is typed for these kinds, so there is nothing to miss; true does not tell
        // whether a connection has been made.
        return true;
    }
    return false;
}

} // namespace tw
