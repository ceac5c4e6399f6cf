// Base64 with the standard alphabet, and the URL-safe unpadded form used in tokens and PKCE values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

class Base64 {
public:
    // Standard alphabet with "=" padding.
    static std::string encode(std::string_view bytes);
    // Strict: only the standard alphabet, a length that is a multiple of 4, padding only at the end and at
    // most two "=". Whitespace, line breaks, URL-safe characters or missing padding give absent.
    static std::optional<std::string> decode(std::string_view text);
};

class Base64URL {
public:
    // Base64 with "+" as "-", "/" as "_" and no "=" padding.
    static std::string encode(std::string_view bytes);
};

} // namespace tw
