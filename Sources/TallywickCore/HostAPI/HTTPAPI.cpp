// The collecting default of a streamed send.
#include "HostAPI/HTTPAPI.hpp"

#include <utility>

namespace tw {

// Empties the response before calling the reader, so `head` carries no body; the reader's result
// is ignored because nothing is left to stop.
HTTPResponse HTTPAPI::sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                                    const BodyReader& reader) const {
    HTTPResponse response = send(request, allowedHosts);
    std::vector<uint8_t> body = std::exchange(response.body, {});
    if (!body.empty() && reader) {
        reader(response, body);
    }
    return response;
}

} // namespace tw
