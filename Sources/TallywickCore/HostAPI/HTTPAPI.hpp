// The one way the core sends HTTP. Every request names the hosts it may reach; implementations
// refuse anything else before a byte is sent (see HostPolicy for the shared rules).
#pragma once

#include "HostAPI/HTTPAPIError.hpp"
#include "HostAPI/HTTPRequest.hpp"
#include "HostAPI/HTTPResponse.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tw {

class HTTPAPI {
public:
    // Takes a response body piece by piece as it arrives. `head` holds the status and headers of the
    // response the piece belongs to, with an empty body. Returns whether to go on reading: false ends
    // the exchange there, which is no error.
    using BodyReader = std::function<bool(const HTTPResponse& head, std::span<const uint8_t> piece)>;

    virtual ~HTTPAPI() = default;

    // Blocks until the exchange completes and returns it whatever its status. Throws HTTPAPIError
    // only: hostNotAllowed for a host off `allowedHosts` (an entry admits itself and its
    // subdomains; an empty list admits nothing) or plain http to a host that is not loopback;
    // timedOut; cancelled when the calling thread's task is cancelled; transport otherwise.
    // Redirects are followed only to hosts that pass the same test. Safe to call from many threads.
    virtual HTTPResponse send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const = 0;

    // As send, but the body of the final response goes to `reader` as it arrives rather than into the
    // returned response (which keeps the status and headers, its body empty), and the exchange ends as
    // soon as the reader says so: a stream that stays open after what the caller needs costs nothing
    // more. The reader runs on the calling thread and is not called for an empty body; an exception
    // it throws ends the exchange and passes through unchanged. The request's timeout still bounds
    // the whole exchange.
    //
    // This default collects the body with send and hands it over in one piece, so every client takes
    // readers; one that can deliver the body as it comes overrides it.
    virtual HTTPResponse sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                                       const BodyReader& reader) const;
};

} // namespace tw
