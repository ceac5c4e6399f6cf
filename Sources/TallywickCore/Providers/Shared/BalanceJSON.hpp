// Lenient readers for the one JSON object a simple-balance provider answers with: a missing key, a
// value of another shape or an unusable number is simply absent, and only `object` and `require`
// turn absence into the family's parse error.
#pragma once

#include "HostAPI/HTTPResponse.hpp"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct BalanceJSON {
    // A JSON object: a map from text to any JSON value.
    using Object = nlohmann::json;

    // The body's top-level object; parseFailed(provider, "the response was not a JSON object") when
    // the body is not JSON or its top level is something else.
    static Object object(const HTTPResponse& response, const std::string& provider);

    // Walks the keys (each step must be an object) and reads the final value as JSONNumber::parse
    // does: a number, a boolean as 1 or 0, or a text that converts whole; otherwise absent.
    template <class... Keys> static std::optional<double> number(const Object* object, const Keys&... keys) {
        return numberAt(object, {std::string_view(keys)...});
    }
    template <class... Keys>
    static std::optional<double> number(const std::optional<Object>& object, const Keys&... keys) {
        return numberAt(object ? &*object : nullptr, {std::string_view(keys)...});
    }
    template <class... Keys> static std::optional<double> number(const Object& object, const Keys&... keys) {
        return numberAt(&object, {std::string_view(keys)...});
    }

    // Walks the keys the same way; the final value must be a JSON string (numbers are not text).
    template <class... Keys> static std::optional<std::string> string(const Object* object, const Keys&... keys) {
        return stringAt(object, {std::string_view(keys)...});
    }
    template <class... Keys>
    static std::optional<std::string> string(const std::optional<Object>& object, const Keys&... keys) {
        return stringAt(object ? &*object : nullptr, {std::string_view(keys)...});
    }
    template <class... Keys> static std::optional<std::string> string(const Object& object, const Keys&... keys) {
        return stringAt(&object, {std::string_view(keys)...});
    }

    // The value; parseFailed(provider, field + " was missing or not a number") without one.
    static double require(std::optional<double> value, const std::string& provider, const std::string& field);

    // The value at the end of `path`, or null when a step is missing or not an object.
    static const nlohmann::json* walk(const Object* object, std::initializer_list<std::string_view> path);
    static std::optional<double> numberAt(const Object* object, std::initializer_list<std::string_view> path);
    static std::optional<std::string> stringAt(const Object* object, std::initializer_list<std::string_view> path);
};

} // namespace tw
