// Building a GraphQL query request and reading its reply's errors and lists.
#include "Providers/Shared/GraphQLQuery.hpp"

#include "Foundation/JSONEncoder.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"

#include <map>
#include <optional>

namespace tw {

namespace {

// Every element an object, the way a typed cast of the whole array would accept it.
bool isArrayOfObjects(const nlohmann::json* value) {
    // walk gives null for a path that leads nowhere, so callers can pass its result straight in.
    if (value == nullptr || !value->is_array()) {
        return false;
    }
    // One element of another type rejects the whole array: [{}, 1] fails, while an empty array
    // passes.
    for (const nlohmann::json& element : *value) {
        if (!element.is_object()) {
            return false;
        }
    }
    return true;
}

} // namespace

HTTPRequest GraphQLQuery::request(const URL& url, std::string_view query, std::string_view token, double timeout) {
    const std::map<std::string, std::string> body{{"query", std::string(query)}};
    // The encoder does the JSON escaping of quotes and line breaks, so the query must be passed in
    // unescaped.
    const std::string text = JSONEncoder().encode(body);
    return ProviderHTTP::post(url, std::vector<uint8_t>(text.begin(), text.end()),
                              {{"Authorization", "Bearer " + std::string(token)}}, timeout);
}

BalanceJSON::Object GraphQLQuery::object(const HTTPResponse& response, const std::string& provider) {
    BalanceJSON::Object root = BalanceJSON::object(response, provider);
    const nlohmann::json* errors = BalanceJSON::walk(&root, {"errors"});
    // An empty array passes isArrayOfObjects, so emptiness is tested as well; front() on it would
    // be undefined.
    if (isArrayOfObjects(errors) && !errors->empty()) {
        const std::optional<std::string> message = BalanceJSON::string(errors->front(), "message");
        // The 200 is a constant: this method does not read the response's own status, so a caller
        // has to deal with other statuses itself.
        throw ProviderError::apiError(provider, 200, message.value_or("the query was rejected"));
    }
    return root;
}

std::vector<const BalanceJSON::Object*> GraphQLQuery::objects(const BalanceJSON::Object& root,
                                                              std::initializer_list<std::string_view> path) {
    const nlohmann::json* list = BalanceJSON::walk(&root, path);
    std::vector<const BalanceJSON::Object*> found;
    // A missing path, an empty array and an array with a single non-object element all give the
    // same empty result.
    if (!isArrayOfObjects(list)) {
        return found;
    }
    found.reserve(list->size());
    for (const nlohmann::json& element : *list) {
        // The pointers lead into root, so root must outlive them and must not be changed while
        // they are in use.
        found.push_back(&element);
    }
    return found;
}

} // namespace tw
