// How an account of a provider authenticates, and everything the fetcher and the account sheets
// derive from that: which keychain items are read, which inputs are shown, when typed values suffice.
#pragma once

#include "Providers/CredentialField.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

class CredentialKind {
public:
    enum class Kind { apiKey, apiKeyPair, localProbe, oauthConnect, apiKeyWithOptionalConnect };

    // One secret in the primary item.
    static CredentialKind apiKey(CredentialField field);
    // Two values: primary in the primary item, secondary in the secondary item (or an override when
    // the descriptor names hostFromOverrideKey). bothRequired false: either value alone is enough.
    static CredentialKind apiKeyPair(CredentialField primary, CredentialField secondary, bool bothRequired);
    // No credential: local files are read; the summary says which.
    static CredentialKind localProbe(std::string summary);
    // Connected by signing in through the browser.
    static CredentialKind oauthConnect(std::string summary);
    // A key in the primary item plus an optional browser connection kept in the secondary item.
    static CredentialKind apiKeyWithOptionalConnect(CredentialField field, std::string connectSummary,
                                                    std::string adds);

    Kind kind() const noexcept { return kind_; }
    bool isApiKey() const noexcept { return kind_ == Kind::apiKey; }
    bool isApiKeyPair() const noexcept { return kind_ == Kind::apiKeyPair; }
    bool isLocalProbe() const noexcept { return kind_ == Kind::localProbe; }
    bool isOauthConnect() const noexcept { return kind_ == Kind::oauthConnect; }
    bool isApiKeyWithOptionalConnect() const noexcept { return kind_ == Kind::apiKeyWithOptionalConnect; }

    // The payload of apiKeyPair; false for the other cases.
    bool bothRequired() const noexcept { return bothRequired_; }

    std::optional<CredentialField> primaryField() const;
    std::optional<CredentialField> secondaryField() const;
    bool needsSecret() const noexcept;
    // Which of the account's two keychain items the fetcher reads; a secret not read reaches the
    // strategies as absent.
    bool readsPrimarySecret() const noexcept;
    bool readsSecondarySecret() const noexcept;
    bool eitherFieldSuffices() const noexcept;
    // Whether the first or the second input may show its value as typed: only a field its provider
    // marks as not secret.
    bool primaryIsPublic() const noexcept;
    bool secondaryIsPublic() const noexcept;
    bool needsConnect() const noexcept;
    bool offersOptionalConnect() const noexcept;
    std::optional<std::string> connectAdds() const;
    std::optional<std::string> summary() const;
    // Whether the two typed texts are enough to save or test the account; a value counts when it is
    // not empty after trimming white space and line breaks.
    bool isSatisfied(std::string_view primary, std::string_view secondary) const;

    // Same case and equal payloads.
    bool operator==(const CredentialKind&) const = default;

private:
    CredentialKind() = default;

    Kind kind_ = Kind::apiKey;
    CredentialField field_;     // apiKey, apiKeyWithOptionalConnect; the primary of apiKeyPair
    CredentialField secondary_; // apiKeyPair
    bool bothRequired_ = false; // apiKeyPair
    std::string summary_;       // localProbe, oauthConnect; connectSummary of apiKeyWithOptionalConnect
    std::string adds_;          // apiKeyWithOptionalConnect
};

} // namespace tw
