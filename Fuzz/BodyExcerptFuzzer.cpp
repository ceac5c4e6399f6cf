// The body excerpt quoted in error texts, with the pattern rules and a fetch's own secret values.
// The first byte sets the secret's length (6 to 37 bytes), the next bytes are the secret, the rest
// is the body. Whatever the body, the excerpt is one line of at most the limit's characters and an
// ellipsis, and it never shows the secret.
#include "Foundation/Text.hpp"
#include "FuzzInput.hpp"
#include "HostAPI/BodyExcerpt.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/Redaction.hpp"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    if (size < 1) {
        return 0;
    }
    const std::size_t secretLength = 6 + data[0] % 32;
    if (size < 1 + secretLength) {
        return 0;
    }
    const std::string secret(fuzz::text(data + 1, secretLength));
    const std::string_view body = fuzz::text(data + 1 + secretLength, size - 1 - secretLength);
    HTTPResponse response;
    response.statusCode = 500;
    response.body.assign(body.begin(), body.end());

    (void)Redaction::scrub(body);
    (void)Redaction::fingerprint(body);
    const std::optional<std::string> plain = detail::bodyExcerpt(response, 200);
    if (plain && (plain->find('\n') != std::string::npos || Text::characterCount(*plain) > 201)) {
        fuzz::finding("an excerpt spans lines or runs past its limit");
    }

    auto secrets = std::make_shared<detail::FetchSecrets>();
    secrets->add(secret);
    const detail::FetchSecrets::Scope scope(secrets);
    const std::optional<std::string> excerpt = detail::bodyExcerpt(response, 200);
    // A secret holding "<", ">" or white space could be rebuilt by the replacement marker or by the
    // line-feed rule around it; any other secret must be gone.
    const bool plainSecret = secret.find_first_of("<> \t\r\n\v\f") == std::string::npos && Text::isValidUTF8(secret) &&
                             Text::trimmed(secret) == secret;
    if (excerpt && plainSecret && excerpt->find(secret) != std::string::npos) {
        fuzz::finding("an excerpt shows a noted secret");
    }
    return 0;
}
