// Reading a response body as one JSON object.
#include "Providers/Shared/ObjectBody.hpp"

#include "Providers/ProviderError.hpp"

#include <optional>
#include <string_view>
#include <utility>

namespace tw::detail {

// Views the body's bytes as text, parses them once, and turns both unparsable JSON and a top level
// of another kind into the same thrown error.
JSONValue objectBody(const HTTPResponse& response, const std::string& provider) {
    std::optional<JSONValue> body =
        JSONValue::parse(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    // The order matters: isObject needs a parsed value. A body of `[1]` parses but still fails
    // here.
    if (!body || !body->isObject()) {
        throw ProviderError::parseFailed(provider, "the response was not a JSON object");
    }
    return std::move(*body);
}

} // namespace tw::detail
