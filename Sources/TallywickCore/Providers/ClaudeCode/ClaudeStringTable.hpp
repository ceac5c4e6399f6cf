// Process-wide intern table of the working folders and git branches named by log lines; folders and
// branches share it. Grows only, so indexes stay valid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ClaudeStringTable {
    ClaudeStringTable() = delete;

    // -1 for a missing or empty string, without taking the lock; otherwise the string's index.
    static int32_t intern(std::optional<std::string_view> text);

    // An index that is negative or past the end reads as absent.
    static std::optional<std::string> name(int32_t index);
};

} // namespace tw
