// Stripe list pages: the object body and the cursor of the page after it.
#include "Providers/Stripe/StripeList.hpp"

#include <string_view>

namespace tw::detail {

std::optional<JSONValue> StripeList::object(const HTTPResponse& response) {
    std::optional<JSONValue> body =
        JSONValue::parse(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    if (!body || !body->isObject()) {
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> StripeList::nextCursor(const JSONValue& page, const std::vector<JSONValue>& data) {
    const auto hasMore = page.json().find("has_more");
    if (hasMore == page.json().end() || !hasMore->is_boolean() || !hasMore->get<bool>() || data.empty()) {
        return std::nullopt;
    }
    return data.back().string("id");
}

} // namespace tw::detail
