// Plain text steps for tidying an address the user typed before it is checked as a host name: the
// scheme they pasted along and the slashes around it.
#pragma once

#include <string>
#include <string_view>

namespace tw::detail {

// Every occurrence of `what`, left to right in one pass, as a plain text replacement would.
inline std::string removingAll(std::string_view text, std::string_view what) {
    if (what.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from));
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

// The text without "/" at either end.
inline std::string_view trimmingSlashes(std::string_view text) {
    const std::size_t first = text.find_first_not_of('/');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of('/') - first + 1);
}

} // namespace tw::detail
