// Blanking credentials out of texts a server sent back.
#include "Providers/Shared/EchoedSecrets.hpp"

#include "Foundation/URLComponents.hpp"

#include <optional>

namespace tw::detail {
namespace {

constexpr std::string_view redactedMark = "<redacted>";

// The texts under which a credential can come back: as sent in the query, and as typed.
std::vector<std::string> echoForms(const std::vector<std::string>& secrets) {
    std::vector<std::string> forms;
    for (const std::string& value : secrets) {
        if (value.empty()) {
            continue;
        }
        URLComponents components;
        components.queryItems = std::vector<URLQueryItem>{{"v", value}};
        if (const std::optional<std::string> query = components.percentEncodedQuery(); query && query->size() > 2) {
            forms.push_back(query->substr(2));
        }
        forms.push_back(value);
    }
    return forms;
}

} // namespace

std::string withoutEchoedSecrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& form : echoForms(secrets)) {
        for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at)) {
            text.replace(at, form.size(), redactedMark);
            at += redactedMark.size();
        }
    }
    return text;
}

HTTPResponse withoutEchoedSecrets(const HTTPResponse& response, const std::vector<std::string>& secrets) {
    HTTPResponse blanked = response;
    const std::string body = withoutEchoedSecrets(response.bodyText(), secrets);
    blanked.body.assign(body.begin(), body.end());
    return blanked;
}

} // namespace tw::detail
