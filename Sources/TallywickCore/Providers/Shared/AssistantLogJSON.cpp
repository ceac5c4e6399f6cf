// Field readers over simdjson's DOM for the assistant-log scanners.
#include "Providers/Shared/AssistantLogJSON.hpp"

#include "Foundation/Numeric.hpp"

#include <limits>

namespace tw::detail {

std::optional<std::string_view> stringField(simdjson::dom::object object, std::string_view key) {
    std::string_view text;
    if (object[key].get_string().get(text) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return text;
}

std::optional<int64_t> integerValue(simdjson::dom::element value) {
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return value.get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64: {
        const uint64_t big = value.get_uint64().value_unsafe();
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

} // namespace tw::detail
