// One GraphQL read as the hosting services answer it: a POST of {"query": …} with a bearer token,
// and a reply whose "errors" are looked at before its "data", because a refused query still comes
// back with status 200.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPRequest.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/BalanceJSON.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct GraphQLQuery {
    // POST as ProviderHTTP::post builds it: the body is exactly {"query":"<text>"} (compact, "/" as
    // written, no variables, no operation name); headers "Authorization: Bearer <token>", "Accept"
    // and "Content-Type" application/json.
    static HTTPRequest request(const URL& url, std::string_view query, std::string_view token, double timeout);

    // The reply's top-level object once it carries no errors. parseFailed "the response was not a
    // JSON object" when the body is not JSON or not an object; apiError with status 200 when
    // "errors" is a non-empty array of objects (every element an object), with the first error's
    // "message" when that is a string, else "the query was rejected". Any other "errors" is ignored.
    static BalanceJSON::Object object(const HTTPResponse& response, const std::string& provider);

    // The objects at the end of `path`: every step an object and the last an array whose every
    // element is an object; otherwise none.
    static std::vector<const BalanceJSON::Object*> objects(const BalanceJSON::Object& root,
                                                           std::initializer_list<std::string_view> path);
};

} // namespace tw
