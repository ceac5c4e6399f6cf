// Lenient reading of numbers out of untyped JSON: providers send amounts as numbers, as text and
// occasionally as booleans. Failure is always an absent number, never an error.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace tw {

struct JSONNumber {
    // A JSON number as itself; true and false as 1 and 0; text read whole in the C locale
    // (decimal or hexadecimal, no surrounding blanks); absent for anything else, for null, for a
    // missing value (nullptr) and for non-finite results ("nan", "inf", "1e999").
    static std::optional<double> parse(const nlohmann::json* value);
    static std::optional<double> parse(const nlohmann::json& value) { return parse(&value); }

    // `parse`, truncated toward zero (12.9 gives 12, -3.7 gives -3); absent when it does not fit
    // a signed 64-bit integer.
    static std::optional<int64_t> int_(const nlohmann::json* value);
    static std::optional<int64_t> int_(const nlohmann::json& value) { return int_(&value); }
};

} // namespace tw
