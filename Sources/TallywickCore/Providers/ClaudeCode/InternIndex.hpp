// Name-to-index map of the intern tables, looked up by string_view so the hot path never builds a
// std::string for a name it already knows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tw::detail {

struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

using InternIndex = std::unordered_map<std::string, int32_t, TransparentStringHash, std::equal_to<>>;

} // namespace tw::detail
