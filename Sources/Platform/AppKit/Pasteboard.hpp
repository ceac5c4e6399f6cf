// The desktop's clipboard for text the user copies: the previous contents are replaced by exactly
// the given text, as plain text and nothing else.
#pragma once

#include <string>

namespace tw {

struct Pasteboard {
    static void setString(const std::string& text);
};

} // namespace tw
