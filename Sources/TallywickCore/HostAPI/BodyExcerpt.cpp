// Body excerpts for error details: redacted, one line, cut at whole characters.
#include "HostAPI/BodyExcerpt.hpp"

#include "Foundation/Text.hpp"
#include "HostAPI/Redaction.hpp"

#include <algorithm>

namespace tw::detail {

std::optional<std::string> bodyExcerpt(const HTTPResponse& response, std::size_t limit) {
    std::string text = Redaction::scrub(response.bodyText());
    std::replace(text.begin(), text.end(), '\n', ' ');
    text = Text::trimmed(text);
    if (text.empty()) {
        return std::nullopt;
    }
    if (Text::characterCount(text) <= limit) {
        return text;
    }
    return Text::prefixCharacters(text, limit) + "…";
}

} // namespace tw::detail
