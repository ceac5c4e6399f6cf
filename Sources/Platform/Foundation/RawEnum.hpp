// Text forms of payload-free enumerations. Each enumeration keeps one constexpr table of its cases
// in declaration order, with the raw text and any extra columns; the lookups below read that table,
// so a case, its text and its attributes can never drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tw {
namespace detail {

// Specialised beside each enumeration: `static constexpr std::array<Row, N> rows`, where every Row
// has `value` (the case) and `raw` (its text), listed in declaration order. An enumeration that is
// written to files also gives `static constexpr std::string_view typeName`, the name its decoding
// errors use; that makes its JSON form the raw text (JSONRawEnum.hpp).
template <class E> struct RawCases;

template <class E>
concept RawEnumeration = requires {
    RawCases<E>::rows;
};

// Rows must be in declaration order (so a case indexes its own row) and raw texts must be unique
// (so reading a text back is unambiguous). Checked at compile time beside every table.
template <class Rows> consteval bool isWellFormedRawTable(const Rows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].value) != i || rows[i].raw.empty()) {
            return false;
        }
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            if (rows[i].raw == rows[j].raw) {
                return false;
            }
        }
    }
    return true;
}

template <RawEnumeration E> constexpr const auto& rawRow(E value) {
    return RawCases<E>::rows[static_cast<std::size_t>(value)];
}

} // namespace detail

// The text form of a case.
template <detail::RawEnumeration E> constexpr std::string_view rawValue(E value) {
    return detail::rawRow(value).raw;
}

// The case whose text equals `raw` exactly: case-sensitive, no trimming, no other spelling.
template <detail::RawEnumeration E> constexpr std::optional<E> fromRaw(std::string_view raw) {
    for (const auto& row : detail::RawCases<E>::rows) {
        if (row.raw == raw) {
            return row.value;
        }
    }
    return std::nullopt;
}

// Every case in declaration order.
template <detail::RawEnumeration E> constexpr auto allCases() {
    constexpr auto& rows = detail::RawCases<E>::rows;
    std::array<E, rows.size()> cases{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        cases[i] = rows[i].value;
    }
    return cases;
}

} // namespace tw
