// The user-facing texts of request failures.
#include "HostAPI/HTTPAPIError.hpp"

#include <utility>

namespace tw {

HTTPAPIError::HTTPAPIError(Kind kind, std::string payload, std::string text)
    : MessageError(std::move(text))
    , kind_(kind)
    , payload_(std::move(payload)) {}

HTTPAPIError HTTPAPIError::hostNotAllowed(std::string host) {
    std::string text = "Blocked a request to " + host + ": not on this provider's allowlist.";
    return HTTPAPIError(Kind::hostNotAllowed, std::move(host), std::move(text));
}

HTTPAPIError HTTPAPIError::transport(std::string reason) {
    std::string text = "Network error: " + reason;
    return HTTPAPIError(Kind::transport, std::move(reason), std::move(text));
}

std::string HTTPAPIError::lookupFailure(std::string_view host, bool typedByUser) {
    return "could not look up " + std::string(host) + ". Check your internet connection" +
           (typedByUser ? " and the host name" : "") + ", then try again.";
}

HTTPAPIError HTTPAPIError::timedOut() {
    return HTTPAPIError(Kind::timedOut, {}, "Request timed out.");
}

HTTPAPIError HTTPAPIError::timedOut(std::string_view host) {
    return HTTPAPIError(Kind::timedOut, {},
                        "Request timed out: " + std::string(host) +
                            " did not answer in time. Check your internet connection, or try again later.");
}

HTTPAPIError HTTPAPIError::cancelled() {
    return HTTPAPIError(Kind::cancelled, {}, "Request cancelled.");
}

} // namespace tw
