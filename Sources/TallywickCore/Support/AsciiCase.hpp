// ASCII-only upper-casing for codes (currency codes) that must not change under any locale or
// Unicode mapping: only a–z change, every other byte passes through untouched.
#pragma once

#include <string>
#include <string_view>

namespace tw::detail {

inline std::string asciiUppercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

} // namespace tw::detail
