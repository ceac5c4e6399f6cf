// Field readers over simdjson's DOM for the assistant-log scanners.
#include "Providers/Shared/AssistantLogJSON.hpp"

#include "Foundation/Numeric.hpp"

#include <limits>

namespace tw::detail {

// A missing key and a value that is not a string both arrive as an error and give nothing. The
// returned view points into the parser's own storage, so it must be used or copied before the
// parser reads another document.
std::optional<std::string_view> stringField(simdjson::dom::object object, std::string_view key) {
    std::string_view text;
    if (object[key].get_string().get(text) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return text;
}

// Each value_unsafe() call is allowed only because the case label has already settled the type.
std::optional<int64_t> integerValue(simdjson::dom::element value) {
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return value.get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64: {
        const uint64_t big = value.get_uint64().value_unsafe();
        // A value above the signed range is held at its maximum: 9223372036854775808 becomes
        // 9223372036854775807.
        return big > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                : static_cast<int64_t>(big);
    }
    case simdjson::dom::element_type::DOUBLE:
        return truncInt64(value.get_double().value_unsafe());
    case simdjson::dom::element_type::BOOL:
        return value.get_bool().value_unsafe() ? 1 : 0;
    default:
        return std::nullopt;
    }
}

// The on-demand parser looks at a value only as it is read, so any step can still meet malformed
// text and each result is checked. Booleans count as 1 and 0, as in the reader above.
std::optional<int64_t> integerValue(simdjson::ondemand::value& value) {
    namespace ondemand = simdjson::ondemand;
    ondemand::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    if (type == ondemand::json_type::boolean) {
        bool flag = false;
        return value.get_bool().get(flag) == simdjson::SUCCESS ? std::optional<int64_t>(flag ? 1 : 0) : std::nullopt;
    }
    // Text is refused even when it holds digits, so "12" in quotes gives nothing, and so do null,
    // arrays and objects.
    if (type != ondemand::json_type::number) {
        return std::nullopt;
    }
    ondemand::number_type kind;
    if (value.get_number_type().get(kind) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    // A number that fits no 64-bit integer is read as the real it is, as the whole-line reader does.
    if (kind == ondemand::number_type::signed_integer) {
        int64_t whole = 0;
        if (value.get_int64().get(whole) == simdjson::SUCCESS) {
            return whole;
        }
    } else if (kind == ondemand::number_type::unsigned_integer) {
        uint64_t big = 0;
        if (value.get_uint64().get(big) == simdjson::SUCCESS) {
            return big > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(big);
        }
    }
    // Reals arrive here, as do whole numbers too large for 64 bits, such as 99999999999999999999,
    // and integers whose own read failed.
    double real = 0;
    if (value.get_double().get(real) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return truncInt64(real);
}

} // namespace tw::detail
