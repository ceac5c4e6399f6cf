// The credential check of key-pair providers, which name the missing value of the two themselves.
#pragma once

#include "Foundation/Text.hpp"

#include <optional>
#include <string>

namespace tw::detail {

// The value trimmed of white space and line breaks; absent when there is none or nothing remains.
inline std::optional<std::string> trimmedCredential(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    std::string trimmed = Text::trimmed(*value);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace tw::detail
