// Reading the fields of one parsed assistant-log line: a string member, and a count that may be
// written as any JSON number or a boolean.
#pragma once

#include <cstdint>
#include <optional>
#include <simdjson.h>
#include <string_view>

namespace tw::detail {

// The member's text; absent when it is missing or not a string.
std::optional<std::string_view> stringField(simdjson::dom::object object, std::string_view key);

// Integers as they are, reals truncated toward zero, booleans 1 or 0, values beyond the signed
// range saturated; absent for every other type.
std::optional<int64_t> integerValue(simdjson::dom::element value);
// The same read of a value met while walking a line selectively; integers are read as integers.
std::optional<int64_t> integerValue(simdjson::ondemand::value& value);

} // namespace tw::detail
