// The top-level JSON object of a response body, for the strategies that read it through JSONValue.
// The parser's own words would mean nothing to the user, so every failure reads the same.
#pragma once

#include "Foundation/JSONValue.hpp"
#include "HostAPI/HTTPResponse.hpp"

#include <string>

namespace tw::detail {

// The body's top-level object; parseFailed(provider, "the response was not a JSON object") when it
// is not JSON or not an object.
JSONValue objectBody(const HTTPResponse& response, const std::string& provider);

} // namespace tw::detail
