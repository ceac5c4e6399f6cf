// Numbers out of untyped JSON values.
#include "Support/Model/JSONNumber.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"

#include <cmath>

namespace tw {
namespace {

// The characters the C library skips before a number; the text must not start with one.
bool startsWithCSpace(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const char c = text.front();
    // Tab, line feed, vertical tab, form feed and carriage return are contiguous in ASCII, so one
    // range covers them.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::optional<double> JSONNumber::parse(const nlohmann::json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    std::optional<double> number;
    switch (value->type()) {
    case nlohmann::json::value_t::number_float:
        number = value->get<double>();
        break;
    case nlohmann::json::value_t::number_integer:
        // A double holds whole numbers exactly only up to 2^53: 9007199254740993 becomes
        // 9007199254740992, and int_ inherits this because it goes through parse.
        number = static_cast<double>(value->get<int64_t>());
        break;
    case nlohmann::json::value_t::number_unsigned:
        number = static_cast<double>(value->get<uint64_t>());
        break;
    case nlohmann::json::value_t::boolean:
        number = value->get<bool>() ? 1.0 : 0.0;
        break;
    case nlohmann::json::value_t::string: {
        const auto& text = value->get_ref<const std::string&>();
        // Text such as " 12" leaves the number absent, and so does an empty string if the parser
        // finds no digits.
        if (!startsWithCSpace(text)) {
            number = NumberText::parseDouble(text);
        }
        break;
    }
    // Null, arrays and objects end here with the number still absent.
    default:
        break;
    }
    // Placed after the switch so that one test covers JSON floats and parsed text alike.
    if (number && !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<int64_t> JSONNumber::int_(const nlohmann::json* value) {
    const auto number = parse(value);
    if (!number) {
        return std::nullopt;
    }
    return exactInt64(*number);
}

} // namespace tw
