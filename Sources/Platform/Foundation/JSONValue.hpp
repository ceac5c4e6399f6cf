// Untyped JSON for provider bodies that are read field by field rather than as a record. A value
// is a cheap handle into a shared parsed tree; its lookups give absent for a missing key, for
// null and for a value of another JSON type, so callers never have to guard against shapes.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class JSONValue {
public:
    // Nesting deeper than this is refused as not JSON, so hostile input cannot exhaust memory.
    static constexpr std::size_t maximumDepth = 256;

    // JSON null.
    JSONValue();
    explicit JSONValue(nlohmann::json value);

    // Absent when the text is not JSON: malformed, invalid UTF-8, a number beyond the range of a
    // double, or nested deeper than `maximumDepth`.
    static std::optional<JSONValue> parse(std::string_view text);

    const nlohmann::json& json() const { return *node_; }

    bool isObject() const { return node_->is_object(); }
    bool isArray() const { return node_->is_array(); }
    bool isNull() const { return node_->is_null(); }

    // The member `key` of an object; absent when this is not an object, the key is missing or null.
    std::optional<JSONValue> value(std::string_view key) const;
    // The member `key` when it is an object.
    std::optional<JSONValue> object(std::string_view key) const;
    // The member `key` when it is an array whose every element is an object.
    std::optional<std::vector<JSONValue>> arrayOfObjects(std::string_view key) const;
    // This value itself when it is an array whose every element is an object.
    std::optional<std::vector<JSONValue>> arrayOfObjects() const;
    // The member `key` when it is a JSON string.
    std::optional<std::string> string(std::string_view key) const;
    // The member `key` when it is a JSON number (booleans and numeric strings are not numbers here).
    std::optional<double> number(std::string_view key) const;

private:
    JSONValue(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node)
        : root_(std::move(root))
        , node_(node) {}
    const nlohmann::json* member(std::string_view key) const;

    std::shared_ptr<const nlohmann::json> root_;
    const nlohmann::json* node_;
};

namespace detail {

// The one JSON parser of the system: strict RFC 8259 text, depth capped at JSONValue::maximumDepth.
// Absent for anything that is not JSON.
std::optional<nlohmann::json> parseJSON(std::string_view text);
// The same parser, keeping each object's members in the order the text gives them, for the rare
// reader whose result depends on which of two members came first.
std::optional<nlohmann::ordered_json> parseOrderedJSON(std::string_view text);

} // namespace detail
} // namespace tw
