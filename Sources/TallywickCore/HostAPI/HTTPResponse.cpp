// Derived readings of a response: its text and case-insensitive header look-up.
#include "HostAPI/HTTPResponse.hpp"

#include "Foundation/Text.hpp"

namespace tw {

std::string HTTPResponse::bodyText() const {
    std::string text(body.begin(), body.end());
    if (!Text::isValidUTF8(text)) {
        return {};
    }
    return text;
}

std::optional<std::string> HTTPResponse::header(std::string_view name) const {
    const std::string wanted = Text::lowercased(name);
    for (const auto& [key, value] : headers) {
        if (Text::lowercased(key) == wanted) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace tw
