// What an amount counts, with the short label written after compact amounts and the plural noun
// used in sentences.
#pragma once

#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

// Ties each unit to its raw text, short label and plural noun in one compile-time table. The two
// lookups at namespace scope fetch a unit's row through detail::rawRow and return one column of
// it. The enum holds no text, so a new unit needs an enumerator and a table row together.
enum class UsageUnit : uint8_t { credits, characters, usd, tokens, percent, requests, contacts, visitors, domains };

namespace detail {

struct UsageUnitRow {
    UsageUnit value;
    std::string_view raw;
    std::string_view shortLabel;
    std::string_view pluralNoun;
};

template <> struct RawCases<UsageUnit> {
    static constexpr std::string_view typeName = "UsageUnit";
    // The size is written by hand: a tenth row does not compile until the 9 becomes 10.
    static constexpr std::array<UsageUnitRow, 9> rows{{
        {UsageUnit::credits, "credits", "cr", "credits"},
        {UsageUnit::characters, "characters", "ch", "characters"},
        {UsageUnit::usd, "usd", "$", "dollars"},
        {UsageUnit::tokens, "tokens", "tok", "tokens"},
        {UsageUnit::percent, "percent", "%", "percent"},
        {UsageUnit::requests, "requests", "req", "requests"},
        {UsageUnit::contacts, "contacts", "contacts", "contacts"},
        {UsageUnit::visitors, "visitors", "visitors", "visitors"},
        {UsageUnit::domains, "domains", "domains", "domains"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

// For usd this gives "$" where pluralNoun gives "dollars"; contacts reads the same in both.
constexpr std::string_view shortLabel(UsageUnit unit) {
    return detail::rawRow(unit).shortLabel;
}
constexpr std::string_view pluralNoun(UsageUnit unit) {
    return detail::rawRow(unit).pluralNoun;
}

} // namespace tw
