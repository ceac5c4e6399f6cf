// How a payload-free enumeration plugs into the JSON coders: specialise `JSONRawEnum<E>` beside the
// enumeration and its fields encode as their raw text and decode strictly from it.
//
//     template <> struct JSONRawEnum<LedgerSide> {
//         static constexpr std::string_view typeName = "LedgerSide";
//         static std::string_view toRaw(LedgerSide side) { return rawValue(side); }
//         static std::optional<LedgerSide> fromRaw(std::string_view text) { return tw::fromRaw<LedgerSide>(text); }
//     };
//
// Decoding a non-string is a typeMismatch; an unknown text is dataCorrupted
// "Cannot initialize LedgerSide from invalid String value bogus".
#pragma once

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

} // namespace tw
