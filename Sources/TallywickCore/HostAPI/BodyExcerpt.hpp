// The redacted one-line excerpt of a response body that error details quote. It lives beside the
// HTTP records so that every client of HTTPAPI (provider strategies, the OAuth and MCP clients)
// quotes bodies the same way and none can quote a secret.
#pragma once

#include "HostAPI/HTTPResponse.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace tw::detail {

// The body as one line: invalid UTF-8 counts as empty, every redaction rule applied, line feeds
// become blanks, white space and line breaks trimmed from both ends; nothing when empty; longer
// than `limit` user-perceived characters, the first `limit` of them and "…".
std::optional<std::string> bodyExcerpt(const HTTPResponse& response, std::size_t limit);

} // namespace tw::detail
