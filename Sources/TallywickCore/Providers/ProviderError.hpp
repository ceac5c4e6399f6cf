// The errors provider strategies raise themselves, each with the fixed English text the user reads.
// The case also decides whether the fetcher may try the next strategy (Fallback in
// UsageFetchStrategy) and whether the account waits for the user to mend its key.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/Error.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tw {

class ProviderError : public MessageError {
public:
    enum class Kind {
        missingCredentials,
        invalidCredentials,
        insufficientPermissions,
        rateLimited,
        apiError,
        notAvailable,
        parseFailed
    };

    // `provider` is the name as the raiser gives it, normally the descriptor's display name.
    // "<provider>: no key stored yet. <hint>"
    static ProviderError missingCredentials(std::string provider, std::string hint);
    // "<provider>: <sentence>": the keys are there but a setting the account cannot be read without
    // is not, so the sentence says which and where to set it. Waits for the user as a missing key does.
    static ProviderError missingSetting(std::string provider, std::string sentence);
    // "<provider> rejected this key. It may have been revoked or pasted incompletely."
    static ProviderError invalidCredentials(std::string provider);
    // "<provider> key lacks a required permission: <detail>"
    static ProviderError insufficientPermissions(std::string provider, std::string detail);
    // "<provider> is rate limiting us. Try again in a few minutes." without a date; with one,
    // "<provider> is rate limiting us. Retrying after HH:mm." in the user's current time zone.
    static ProviderError rateLimited(std::string provider, std::optional<Date> retryAfter);
    // "<provider> returned HTTP <status>: <detail>", or "<provider> returned HTTP <status>." when the
    // detail is absent or empty.
    static ProviderError apiError(std::string provider, int64_t status, std::optional<std::string> detail);
    // "<provider>: <detail>"
    static ProviderError notAvailable(std::string provider, std::string detail);
    // The detail of the failure a fetch ends with when none of the provider's strategies can read it.
    static constexpr std::string_view noReadingDetail = "no strategy produced a result";
    // "Could not read <provider>'s response: <detail>"
    static ProviderError parseFailed(std::string provider, std::string detail);

    Kind kind() const noexcept { return kind_; }
    const std::string& provider() const noexcept { return provider_; }
    // The hint of missingCredentials, the detail of insufficientPermissions, notAvailable and
    // parseFailed, and of apiError when it has one; "" otherwise.
    const std::string& detail() const noexcept { return detail_; }
    // The detail of apiError as given (absent stays absent).
    const std::optional<std::string>& apiDetail() const noexcept { return apiDetail_; }
    const std::optional<Date>& retryAfter() const noexcept { return retryAfter_; }
    // The HTTP status of apiError; 0 for the other cases.
    int64_t status() const noexcept { return status_; }

    bool isMissingCredentials() const noexcept { return kind_ == Kind::missingCredentials; }
    // A missing credential that is a setting, not a key (missingSetting).
    bool isMissingSetting() const noexcept { return settingMissing_; }
    bool isInvalidCredentials() const noexcept { return kind_ == Kind::invalidCredentials; }
    bool isInsufficientPermissions() const noexcept { return kind_ == Kind::insufficientPermissions; }
    bool isRateLimited() const noexcept { return kind_ == Kind::rateLimited; }
    bool isApiError() const noexcept { return kind_ == Kind::apiError; }
    bool isNotAvailable() const noexcept { return kind_ == Kind::notAvailable; }
    bool isParseFailed() const noexcept { return kind_ == Kind::parseFailed; }

    // The three cases only the user can mend: a missing, rejected or under-privileged key.
    bool needsUserAction() const noexcept;

    // Same case and equal payloads.
    bool operator==(const ProviderError& other) const noexcept {
        return kind_ == other.kind_ && provider_ == other.provider_ && detail_ == other.detail_ &&
               apiDetail_ == other.apiDetail_ && retryAfter_ == other.retryAfter_ && status_ == other.status_ &&
               settingMissing_ == other.settingMissing_;
    }

private:
    ProviderError(Kind kind, std::string provider, std::string detail, std::optional<std::string> apiDetail,
                  std::optional<Date> retryAfter, int64_t status, std::string text);

    Kind kind_;
    std::string provider_;
    std::string detail_;
    std::optional<std::string> apiDetail_;
    std::optional<Date> retryAfter_;
    int64_t status_;
    bool settingMissing_ = false;
};

} // namespace tw
