// Which side of the ledger a provider reports on: money out, money in, visitors, or domains.
#pragma once

#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

enum class LedgerSide : uint8_t { cost, revenue, traffic, domains };

namespace detail {

struct LedgerSideRow {
    LedgerSide value;
    std::string_view raw;
};

template <> struct RawCases<LedgerSide> {
    static constexpr std::string_view typeName = "LedgerSide";
    static constexpr std::array<LedgerSideRow, 4> rows{{
        {LedgerSide::cost, "cost"},
        {LedgerSide::revenue, "revenue"},
        {LedgerSide::traffic, "traffic"},
        {LedgerSide::domains, "domains"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

} // namespace tw
