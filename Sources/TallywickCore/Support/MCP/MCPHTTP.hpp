// Small pieces the OAuth operations and the MCP client share when they talk HTTP: the detail of an
// unexpected status, the allow-list that puts an endpoint's own host first, and the body as text.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

// Details quote at most this many user-perceived characters of a body.
inline constexpr std::size_t excerptLimit = 200;

// "HTTP <status>: " and the redacted one-line body excerpt (at most 200 characters), or "no detail"
// when the body gives none.
std::string statusDetail(const HTTPResponse& response);

// The URL's host ("" when it has none) followed by every entry of `allowedHosts`.
std::vector<std::string> hostsWithOwnFirst(const URL& url, const std::vector<std::string>& allowedHosts);

// The body bytes as they are, for a JSON reader.
std::string_view bodyBytes(const HTTPResponse& response);

} // namespace tw::detail
