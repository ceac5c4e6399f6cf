// An HTTP client that notes the credentials of every request in a set of secret values before
// handing the request on, so that clients built on HTTPAPI (the OAuth and MCP clients) send the
// way a fetch's own requests are sent: whatever a server echoes of a bearer token, a refresh form
// or a client secret is blanked from every text the fetch or sign-in makes.
#pragma once

#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/HTTPAPI.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tw::detail {

class SecretNotingHTTP final : public HTTPAPI {
public:
    // Null secrets note nothing; the requests still go to `inner` unchanged.
    SecretNotingHTTP(std::shared_ptr<const HTTPAPI> inner, std::shared_ptr<FetchSecrets> secrets);

    HTTPResponse send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const override;
    HTTPResponse sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                               const BodyReader& reader) const override;

private:
    std::shared_ptr<const HTTPAPI> inner_;
    std::shared_ptr<FetchSecrets> secrets_;
};

} // namespace tw::detail
