// Labels that write a count as a whole number followed by a word ("3 bounced", "120 emails"). The
// fraction is cut off; a count that is not finite or lies beyond a 64-bit integer gives no label
// at all, rather than a figure that says something the service never sent.
#pragma once

#include "Foundation/Numeric.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw::detail {

inline std::optional<std::string> wholeCountLabel(double count, std::string_view word) {
    const std::optional<int64_t> whole = exactInt64(count);
    if (!whole) {
        return std::nullopt;
    }
    return std::to_string(*whole) + " " + std::string(word);
}

} // namespace tw::detail
