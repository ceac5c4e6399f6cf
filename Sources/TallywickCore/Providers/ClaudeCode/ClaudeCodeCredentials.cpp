// Strict decoding of the stored credential: a key present with the wrong JSON type fails it whole.
#include "Providers/ClaudeCode/ClaudeCodeCredentials.hpp"

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/Text.hpp"
#include "Providers/ClaudeCode/ClaudeCodeDescriptor.hpp"
#include "Providers/ProviderError.hpp"

#include <cmath>

namespace tw {
namespace {

// Decodes the stored sign-in JSON and reduces it to a token, an optional expiry and a plan name.
// `parse` decodes the bytes into `Root`, whose optional section is an `OAuth`, then trims the
// token and passes the raw milliseconds through `expiry`. The fields stay optional while decoding,
// so that an absent section and an absent token can be told apart and reported as different
// errors.
struct OAuth {
    std::optional<std::string> accessToken;
    std::optional<double> expiresAt;
    std::optional<std::string> subscriptionType;

    static OAuth decode(const JSONDecoder::KeyedContainer& c) {
        return OAuth{c.decodeIfPresent<std::string>("accessToken"), c.decodeIfPresent<double>("expiresAt"),
                     c.decodeIfPresent<std::string>("subscriptionType")};
    }
};

struct Root {
    std::optional<OAuth> claudeAiOauth;

    static Root decode(const JSONDecoder::KeyedContainer& c) { return Root{c.decodeIfPresent<OAuth>("claudeAiOauth")}; }
};

// Milliseconds since 1970, kept only when the date lies in the years 1 to 9999.
std::optional<Date> expiry(std::optional<double> milliseconds) {
    constexpr double firstSecond = -62135596800.0;
    constexpr double endSecond = 253402300800.0;
    // NaN has to be caught here, since it compares false with both bounds below and would pass the
    // range test.
    if (!milliseconds || !std::isfinite(*milliseconds)) {
        return std::nullopt;
    }
    // 1,700,000,000,000 milliseconds become 1,700,000,000 seconds. The upper bound is exclusive,
    // being the first second of the year 10000.
    const double seconds = *milliseconds / 1000.0;
    if (seconds < firstSecond || seconds >= endSecond) {
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(seconds);
}

} // namespace

ClaudeCodeCredentials ClaudeCodeCredentials::parse(std::string_view bytes) {
    const std::string provider(ClaudeCodeDescriptor::providerName);
    std::optional<Root> root;
    try {
        root = JSONDecoder().decode<Root>(bytes);
    } catch (const DecodingError&) {
        // Undecodable bytes end up in the same error as a missing section.
        root.reset();
    }
    if (!root || !root->claudeAiOauth) {
        throw ProviderError::parseFailed(provider, "the stored credential had no claudeAiOauth section");
    }
    const OAuth& oauth = *root->claudeAiOauth;
    std::string token = oauth.accessToken ? Text::trimmed(*oauth.accessToken) : std::string();
    if (token.empty()) {
        throw ProviderError::missingCredentials(provider, std::string(ClaudeCodeDescriptor::signInHint));
    }
    // An expiry out of range becomes absent and leaves the credential usable, unlike one of the
    // wrong JSON type.
    return ClaudeCodeCredentials{std::move(token), expiry(oauth.expiresAt), oauth.subscriptionType};
}

} // namespace tw
