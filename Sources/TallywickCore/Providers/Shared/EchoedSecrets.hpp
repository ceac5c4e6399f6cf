// For the services that take a credential as a query item: a server that echoes its request would
// quote the credential in an error body or message, and the redaction rules know only some query
// names, so the credential itself is blanked out of such texts before they can reach an error.
#pragma once

#include "HostAPI/HTTPResponse.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

// The text with every occurrence of each secret, as typed and as a query value encodes it, replaced
// by "<redacted>". Empty secrets are ignored.
std::string withoutEchoedSecrets(std::string text, const std::vector<std::string>& secrets);

// The same response with its body treated so (a body that is not UTF-8 becomes empty, as every
// excerpt of it would be).
HTTPResponse withoutEchoedSecrets(const HTTPResponse& response, const std::vector<std::string>& secrets);

} // namespace tw::detail
