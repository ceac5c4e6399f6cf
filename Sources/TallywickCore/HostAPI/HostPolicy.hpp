// Where a request may go: the allow-list and scheme rules every HTTPAPI implementation (and every
// redirect hop) applies before anything is sent.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPAPIError.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

struct HostPolicy {
    // Entries lower-cased, empty ones dropped, order kept.
    static std::vector<std::string> normalized(const std::vector<std::string>& allowedHosts);

    // True when an entry equals `host` or `host` ends with "." + an entry. Compares bytes exactly:
    // callers pass a lower-cased host and a normalized list. Always false for an empty list.
    static bool isAllowed(std::string_view host, const std::vector<std::string>& entries);

    // "localhost", "127.0.0.1", "::1" or "[::1]" (the parsed host of an IPv6 literal has no
    // brackets, but a caller may hold the bracketed form).
    static bool isLoopback(std::string_view lowercasedHost);

    // The error that refuses `url`, or absent when it may be sent: first the host test against the
    // normalized list (payload: the host as written, or the URL without query and fragment when it
    // has no host), then the scheme test: https anywhere, plain http only to a loopback host, no
    // other scheme at all (the transport speaks more than HTTP, and none of that may be reached);
    // payload "<scheme as written> is not https, and <lower-cased host> is not loopback", or
    // "no scheme ..." for a reference without one. Payloads never hold a query.
    static std::optional<HTTPAPIError> refusal(const URL& url, const std::vector<std::string>& allowedHosts);
};

} // namespace tw::detail
