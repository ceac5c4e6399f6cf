// Request builders for providers read with one authenticated GET: the key as a bearer token, as a
// named header, or as a query parameter. Every request is a GET without body, 15 s time-out, JSON
// accepted.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPRequest.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace tw {

struct SimpleRequest {
    // Builds the request from the trimmed key; safe to call from any thread.
    using Builder = std::function<HTTPRequest(const std::string& key)>;

    static constexpr double timeout = 15;

    // "Authorization: Bearer <key>".
    static Builder bearer(URL url);
    // The key, unchanged, as the value of the named header.
    static Builder header(std::string name, URL url);
    // The key as the last query item `parameter`, after the address's own items, encoded as every
    // query value is. An address that does not parse (members pass constants) fails each request
    // with an error rather than reaching somewhere unintended.
    static Builder query(std::string address, std::string parameter);
};

} // namespace tw
