// Status details, endpoint allow-lists and body views for the OAuth and MCP clients.
#include "Support/MCP/MCPHTTP.hpp"

#include "Foundation/NumberText.hpp"
#include "HostAPI/BodyExcerpt.hpp"

namespace tw::detail {

std::string statusDetail(const HTTPResponse& response) {
    // The excerpt is optional, so a body that yields none still gives a complete text.
    return "HTTP " + NumberText::integer(response.statusCode) + ": " +
           bodyExcerpt(response, excerptLimit).value_or("no detail");
}

std::vector<std::string> hostsWithOwnFirst(const URL& url, const std::vector<std::string>& allowedHosts) {
    std::vector<std::string> hosts;
    hosts.reserve(allowedHosts.size() + 1);
    // Entries are not compared, so a host that is also in the list appears twice. A missing host
    // still takes the first place, as "".
    hosts.push_back(url.host().value_or(""));
    hosts.insert(hosts.end(), allowedHosts.begin(), allowedHosts.end());
    return hosts;
}

std::string_view bodyBytes(const HTTPResponse& response) {
    // The view points into the response and must not outlive it.
    return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

} // namespace tw::detail
