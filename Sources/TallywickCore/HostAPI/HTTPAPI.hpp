// The one way the core sends HTTP. Every request names the hosts it may reach; implementations
// refuse anything else before a byte is sent (see HostPolicy for the shared rules).
#pragma once

#include "HostAPI/HTTPAPIError.hpp"
#include "HostAPI/HTTPRequest.hpp"
#include "HostAPI/HTTPResponse.hpp"

#include <string>
#include <vector>

namespace tw {

class HTTPAPI {
public:
    virtual ~HTTPAPI() = default;

    // Blocks until the exchange completes and returns it whatever its status. Throws HTTPAPIError
    // only: hostNotAllowed for a host off `allowedHosts` (an entry admits itself and its
    // subdomains; an empty list admits nothing) or plain http to a host that is not loopback;
    // timedOut; cancelled when the calling thread's task is cancelled; transport otherwise.
    // Redirects are followed only to hosts that pass the same test. Safe to call from many threads.
    virtual HTTPResponse send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const = 0;
};

} // namespace tw
