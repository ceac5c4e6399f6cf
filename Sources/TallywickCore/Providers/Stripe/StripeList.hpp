// The list pages every Stripe read shares: a JSON object holding "data" and "has_more", continued
// from the id of its last row.
#pragma once

#include "Foundation/JSONValue.hpp"
#include "HostAPI/HTTPResponse.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw::detail {

struct StripeList {
    StripeList() = delete;

    // The body's top-level object; absent when the body is not JSON or holds another type.
    static std::optional<JSONValue> object(const HTTPResponse& response);
    // The cursor of the next page: the text "id" of the last row of `data`, when the page says
    // "has_more" true (the JSON value itself) and `data` is not empty; otherwise absent.
    static std::optional<std::string> nextCursor(const JSONValue& page, const std::vector<JSONValue>& data);
};

} // namespace tw::detail
