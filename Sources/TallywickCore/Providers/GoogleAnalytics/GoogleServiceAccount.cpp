// Key-file reading, PEM repair, the signed assertion, the token exchange and the token cache.
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"

#include "CryptoKit/Base64.hpp"
#include "CryptoKit/RS256.hpp"
#include "CryptoKit/SecureBytes.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/JSONNumber.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tw {

// Tokens by "<ACCOUNT-UUID>|<client e-mail>". The lock guards single map operations only, never an
// exchange, so fetches of other accounts are never held up by one account's slow token request.
class GoogleServiceAccount::TokenCache {
public:
    // The token stored under `key` while `now` is strictly before its end; an expired entry stays
    // until it is replaced or discarded.
    std::optional<std::string> get(const std::string& key, Date now) {
        const std::lock_guard guard(lock_);
        const auto it = entries_.find(key);
        if (it == entries_.end() || !(now < it->second.until)) {
            return std::nullopt;
        }
        return it->second.token;
    }

    void store(const std::string& key, std::string token, Date until) {
        const std::lock_guard guard(lock_);
        Entry& entry = entries_[key];
        secureWipe(entry.token);
        entry = Entry{std::move(token), until};
    }

    void remove(std::string_view prefix) {
        const std::lock_guard guard(lock_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->first.starts_with(prefix)) {
                secureWipe(it->second.token);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Entry {
        std::string token;
        Date until;
    };
    std::mutex lock_;
    std::map<std::string, Entry> entries_;
};

namespace {

constexpr std::string_view beginOpener = "-----BEGIN ";
constexpr std::string_view hyphens = "-----";
constexpr std::string_view endOpener = "-----END ";
constexpr std::size_t pemLineLength = 64;

constexpr std::string_view unreadableKeyHint =
    "The private key in that JSON could not be read. Paste the whole key file again.";

// Wipes a working copy of key material when it goes out of scope, however the scope is left.
struct WipedOnExit {
    std::string& text;
    ~WipedOnExit() { secureWipe(text); }
};

std::string replacedAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with(from)) {
            result.append(to);
            at += from.size();
        } else {
            result.push_back(text[at++]);
        }
    }
    return result;
}

// The body with every white-space character (line breaks included) removed, cut into lines.
std::vector<std::string> bodyLines(std::string_view body) {
    std::vector<std::string> lines;
    std::size_t inLine = pemLineLength;
    std::u32string characters = Text::codePoints(body);
    for (const char32_t c : characters) {
        if (Text::isWhitespaceOrNewline(c)) {
            continue;
        }
        if (inLine == pemLineLength) {
            lines.emplace_back();
            inLine = 0;
        }
        lines.back().append(Text::fromCodePoint(c));
        ++inLine;
    }
    secureWipe(characters.data(), characters.size() * sizeof(char32_t));
    return lines;
}

std::string base64URLJSON(const nlohmann::json& object) {
    JSONEncoder encoder;
    encoder.sortedKeys = true;
    encoder.escapeSlashes = false;
    return Base64URL::encode(encoder.encode(object));
}

bool mentionsRefusedGrant(const HTTPResponse& response) {
    const std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    if (!Text::isValidUTF8(body)) {
        return false;
    }
    return body.find("invalid_grant") != std::string_view::npos ||
           body.find("invalid_client") != std::string_view::npos;
}

// Seconds from now until the token should no longer be served. A stated lifetime is clamped first,
// so that a huge, negative or otherwise absurd "expires_in" can neither overflow the date nor keep a
// token forever.
double reuseSeconds(const std::optional<double>& expiresIn) {
    const double lifetime = expiresIn ? std::clamp(*expiresIn, 0.0, GoogleServiceAccount::maximumLifetime)
                                      : GoogleServiceAccount::defaultLifetime;
    return lifetime - GoogleServiceAccount::renewalMargin;
}

} // namespace

GoogleServiceAccount::GoogleServiceAccount(std::string clientEmail_, std::string privateKeyPEM_)
    : clientEmail(std::move(clientEmail_))
    , privateKeyPEM(std::move(privateKeyPEM_)) {}

GoogleServiceAccount::~GoogleServiceAccount() {
    secureWipe(privateKeyPEM);
}

GoogleServiceAccount::TokenCache& GoogleServiceAccount::cache() {
    static TokenCache shared;
    return shared;
}

const URL& GoogleServiceAccount::tokenURL() {
    static const URL url = *URL::make("https://oauth2.googleapis.com/token");
    return url;
}

std::optional<GoogleServiceAccount> GoogleServiceAccount::make(std::string_view json) {
    // String values broken across lines by pasting still parse once the breaks are blanks.
    std::string flattened(json);
    const WipedOnExit wipeFlattened{flattened};
    std::replace(flattened.begin(), flattened.end(), '\r', ' ');
    std::replace(flattened.begin(), flattened.end(), '\n', ' ');
    std::string trimmed = Text::trimmedWhitespaces(flattened);
    const WipedOnExit wipeTrimmed{trimmed};

    std::optional<nlohmann::json> parsed = detail::parseJSON(trimmed);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    std::optional<GoogleServiceAccount> account;
    const auto email = parsed->find("client_email");
    const auto key = parsed->find("private_key");
    if (email != parsed->end() && email->is_string() && !email->get_ref<const std::string&>().empty() &&
        key != parsed->end() && key->is_string()) {
        if (std::optional<std::string> pem = normalizePEM(key->get_ref<const std::string&>())) {
            account.emplace(email->get<std::string>(), std::move(*pem));
        }
    }
    if (key != parsed->end() && key->is_string()) {
        secureWipe(key->get_ref<std::string&>());
    }
    return account;
}

std::optional<std::string> GoogleServiceAccount::normalizePEM(std::string_view pem) {
    std::string text = replacedAll(pem, "\\n", "\n");
    const WipedOnExit wipeText{text};
    const std::size_t begin = text.find(beginOpener);
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t labelStart = begin + beginOpener.size();
    const std::size_t labelEnd = text.find(hyphens, labelStart);
    if (labelEnd == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t bodyStart = labelEnd + hyphens.size();
    const std::size_t end = text.find(endOpener, bodyStart);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> lines = bodyLines(std::string_view(text).substr(bodyStart, end - bodyStart));
    if (lines.empty()) {
        return std::nullopt;
    }
    const std::string label = text.substr(labelStart, labelEnd - labelStart);
    std::string result = std::string(beginOpener) + label + std::string(hyphens);
    for (std::string& line : lines) {
        result += '\n';
        result += line;
        secureWipe(line);
    }
    result += '\n';
    result += std::string(endOpener) + label + std::string(hyphens);
    return result;
}

std::string GoogleServiceAccount::assertion(Date now) const {
    const int64_t issuedAt = truncInt64(now.timeIntervalSince1970());
    const nlohmann::json header{{"alg", "RS256"}, {"typ", "JWT"}};
    const nlohmann::json claims{{"iss", clientEmail},
                                {"scope", std::string(scope)},
                                {"aud", tokenURL().absoluteString()},
                                {"iat", issuedAt},
                                {"exp", saturatingAdd(issuedAt, 3600)}};
    const std::string signingInput = base64URLJSON(header) + "." + base64URLJSON(claims);
    return signingInput + "." + Base64URL::encode(RS256::sign(privateKeyPEM, signingInput));
}

std::string GoogleServiceAccount::accessToken(const FetchContext& context, const std::string& provider) const {
    const std::string key = context.accountID.uuidString() + "|" + clientEmail;
    if (std::optional<std::string> cached = cache().get(key, context.now)) {
        return std::move(*cached);
    }

    std::string signedAssertion;
    try {
        signedAssertion = assertion(context.now);
    } catch (const std::exception&) {
        throw ProviderError::missingCredentials(provider, std::string(unreadableKeyHint));
    }
    // The base64url alphabet and "." need no form encoding.
    const std::string form =
        "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + signedAssertion;
    const HTTPRequest request(tokenURL(), "POST",
                              {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}},
                              std::vector<uint8_t>(form.begin(), form.end()), 20);
    const HTTPResponse response = context.send(request);

    if (response.statusCode != 200) {
        if ((response.statusCode == 400 || response.statusCode == 401) && mentionsRefusedGrant(response)) {
            throw ProviderError::invalidCredentials(provider);
        }
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    const JSONValue body = detail::objectBody(response, provider);
    std::optional<std::string> token = body.string("access_token");
    if (!token || token->empty()) {
        throw ProviderError::parseFailed(provider, "the token endpoint sent no access_token");
    }
    const std::optional<JSONValue> expiresIn = body.value("expires_in");
    const Date until =
        context.now.addingTimeInterval(reuseSeconds(expiresIn ? JSONNumber::parse(expiresIn->json()) : std::nullopt));
    cache().store(key, *token, until);
    return std::move(*token);
}

void GoogleServiceAccount::discardToken(const UUID& accountID) {
    cache().remove(accountID.uuidString());
}

} // namespace tw
