// Whether a provider is read over its HTTPS API or from files a local tool already wrote.
#pragma once

#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

enum class SourceKind : uint8_t { api, localFile };

namespace detail {

struct SourceKindRow {
    SourceKind value;
    std::string_view raw;
};

template <> struct RawCases<SourceKind> {
    static constexpr std::string_view typeName = "SourceKind";
    // The raw text is the case name, camel case included: "localfile" is not a source kind.
    static constexpr std::array<SourceKindRow, 2> rows{{
        {SourceKind::api, "api"},
        {SourceKind::localFile, "localFile"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

} // namespace tw
