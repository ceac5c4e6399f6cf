// Walking a provider's answer by key paths and reading its numbers leniently.
#include "Providers/Shared/BalanceJSON.hpp"

#include "Foundation/JSONValue.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/JSONNumber.hpp"

namespace tw {

// Parses a response body into one JSON object and reads single values out of it by key path.
// numberAt and stringAt both go through walk, which reports a failed step as null, so absence
// travels on as an empty optional until require turns it into a thrown parse error. walk returns
// pointers into the caller's object, so that object must outlive them and stay unchanged
// meanwhile.
BalanceJSON::Object BalanceJSON::object(const HTTPResponse& response, const std::string& provider) {
    const std::string_view text(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    std::optional<nlohmann::json> parsed = detail::parseJSON(text);
    if (!parsed || !parsed->is_object()) {
        // The parser's own words would mean nothing to the user.
        throw ProviderError::parseFailed(provider, "the response was not a JSON object");
    }
    return std::move(*parsed);
}

const nlohmann::json* BalanceJSON::walk(const Object* object, std::initializer_list<std::string_view> path) {
    const nlohmann::json* current = object;
    for (const std::string_view key : path) {
        // Checked before each key and not after the last, so the final value may be of any type
        // and an empty path gives back the object itself.
        if (current == nullptr || !current->is_object()) {
            return nullptr;
        }
        const auto found = current->find(key);
        current = found == current->end() ? nullptr : &*found;
    }
    return current;
}

std::optional<double> BalanceJSON::numberAt(const Object* object, std::initializer_list<std::string_view> path) {
    return JSONNumber::parse(walk(object, path));
}

std::optional<std::string> BalanceJSON::stringAt(const Object* object, std::initializer_list<std::string_view> path) {
    const nlohmann::json* value = walk(object, path);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

double BalanceJSON::require(std::optional<double> value, const std::string& provider, const std::string& field) {
    if (!value) {
        throw ProviderError::parseFailed(provider, field + " was missing or not a number");
    }
    return *value;
}

} // namespace tw
