// Which characters of a figure roll when it changes from one text to another. Qt-free.
#pragma once

#include <string_view>
#include <vector>

namespace tw::detail {

struct RollingDigits {
    // One flag per character of `now` (UTF-16 units): true where it differs from the character at the
    // same place before. When the length changed every character rolls, since places no longer match.
    static std::vector<bool> changed(std::u16string_view before, std::u16string_view now);
};

} // namespace tw::detail
