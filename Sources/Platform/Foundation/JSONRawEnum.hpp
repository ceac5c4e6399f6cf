// How a payload-free enumeration plugs into the JSON coders. An enumeration with a raw-text table
// (RawEnum.hpp) that also names its type there is coded as its raw text, with nothing more to write:
//
//     template <> struct RawCases<LedgerSide> {
//         static constexpr std::string_view typeName = "LedgerSide";
//         static constexpr std::array<LedgerSideRow, 4> rows{{...}};
//     };
//
// An enumeration whose JSON form is not its table's text specialises `JSONRawEnum<E>` itself with
// the same three members. Decoding a non-string is a typeMismatch; an unknown text is
// dataCorrupted "Cannot initialize LedgerSide from invalid String value bogus".
#pragma once

#include "Foundation/RawEnum.hpp"

#include <concepts>
#include <optional>
#include <string_view>

namespace tw {

template <class E> struct JSONRawEnum;

template <class E>
concept JSONRawEnumeration = requires(const E& value, std::string_view text) {
    { JSONRawEnum<E>::typeName } -> std::convertible_to<std::string_view>;
    { JSONRawEnum<E>::toRaw(value) } -> std::convertible_to<std::string_view>;
    { JSONRawEnum<E>::fromRaw(text) } -> std::same_as<std::optional<E>>;
};

namespace detail {

// A raw-text table that names its type, which is what opts the enumeration into JSON; a table
// without a name (an enumeration that never reaches a file) stays out of the coders.
template <class E>
concept NamedRawEnumeration = RawEnumeration<E> && requires {
    { RawCases<E>::typeName } -> std::convertible_to<std::string_view>;
};

} // namespace detail

// In JSON the case is its raw text; any other text fails the record that holds it.
template <detail::NamedRawEnumeration E> struct JSONRawEnum<E> {
    static constexpr std::string_view typeName = detail::RawCases<E>::typeName;
    static std::string_view toRaw(E value) { return rawValue(value); }
    static std::optional<E> fromRaw(std::string_view text) { return tw::fromRaw<E>(text); }
};

} // namespace tw
