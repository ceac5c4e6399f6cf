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
    // The raw text is the case name, camel case included: "localfile" is not a source kind.
    static constexpr std::array<SourceKindRow, 2> rows{{
        {SourceKind::api, "api"},
        {SourceKind::localFile, "localFile"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail
// In JSON a SourceKind is its raw text; any other text fails the record that holds it.
template <> struct JSONRawEnum<SourceKind> {
    static constexpr std::string_view typeName = "SourceKind";
    static std::string_view toRaw(SourceKind value) { return rawValue(value); }
    static std::optional<SourceKind> fromRaw(std::string_view text) { return tw::fromRaw<SourceKind>(text); }
};

} // namespace tw
