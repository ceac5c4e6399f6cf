// Noting a request's credentials, then sending it unchanged.
#include "HostAPI/SecretNotingHTTP.hpp"

#include <utility>

namespace tw::detail {

// The inner client must not be null, as both send methods call it unchecked. Both objects are
// shared, so other holders of the set see what is noted here.
SecretNotingHTTP::SecretNotingHTTP(std::shared_ptr<const HTTPAPI> inner, std::shared_ptr<FetchSecrets> secrets)
    : inner_(std::move(inner))
    , secrets_(std::move(secrets)) {}

HTTPResponse SecretNotingHTTP::send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const {
    if (secrets_) {
        // Noted before sending, so a credential echoed in the reply, or in an error the inner
        // client throws, is already known.
        secrets_->addRequest(request);
    }
    return inner_->send(request, allowedHosts);
}

HTTPResponse SecretNotingHTTP::sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                                             const BodyReader& reader) const {
    if (secrets_) {
        secrets_->addRequest(request);
    }
    return inner_->sendStreaming(request, allowedHosts, reader);
}

} // namespace tw::detail
