// What the Google Analytics tests share: key files built around a test key, the token endpoint's
// answers, and a look inside a signed assertion.
#pragma once

#include "CryptoKit/Base64.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TempDirectory.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test::google {

inline constexpr const char* clientEmail = "reader@tallywick-test.iam.gserviceaccount.com";
inline constexpr const char* tokenAddress = "https://oauth2.googleapis.com/token";
inline constexpr const char* grantPrefix =
    "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=";

// The published 2048-bit example key, as a PKCS#8 block.
inline std::string examplePEM() {
    return readFile(std::string(TW_FIXTURES_DIR) + "/CryptoKit/rfc7515-a2-private-key.pem");
}

// A key file as Google Cloud writes it: the PEM with its line breaks as "\n" escapes.
inline std::string keyFile(std::string_view pem, std::string_view email = clientEmail) {
    const nlohmann::json file{{"type", "service_account"},
                              {"project_id", "tallywick-test"},
                              {"private_key_id", "0123456789abcdef"},
                              {"private_key", std::string(pem)},
                              {"client_email", std::string(email)}};
    return file.dump(2);
}

inline Reply tokenReply(std::string_view token, std::optional<std::string_view> expiresIn = "3599") {
    std::string body = R"({"access_token":")" + std::string(token) + R"(","token_type":"Bearer")";
    if (expiresIn) {
        body += R"(,"expires_in":)" + std::string(*expiresIn);
    }
    return Reply::json(body + "}");
}

inline std::string base64URLDecoded(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    standard.append((4 - standard.size() % 4) % 4, '=');
    return Base64::decode(standard).value_or("<not base64url>");
}

// The three dot-separated parts of an assertion.
inline std::vector<std::string> assertionParts(std::string_view assertion) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot = assertion.find('.'); dot != std::string_view::npos; dot = assertion.find('.', start)) {
        parts.emplace_back(assertion.substr(start, dot - start));
        start = dot + 1;
    }
    parts.emplace_back(assertion.substr(start));
    return parts;
}

inline std::size_t tokenRequests(const ScriptedHTTP& http) {
    std::size_t count = 0;
    for (const RecordedRequest& request : http.requests()) {
        count += request.url() == tokenAddress ? 1 : 0;
    }
    return count;
}

} // namespace tw::test::google
