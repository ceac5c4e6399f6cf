// The allow-list and scheme rules shared by every HTTP transport and its redirect guard.
#include "HostAPI/HostPolicy.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>
#include <array>

namespace tw::detail {

std::vector<std::string> HostPolicy::normalized(const std::vector<std::string>& allowedHosts) {
    std::vector<std::string> entries;
    entries.reserve(allowedHosts.size());
    for (const auto& entry : allowedHosts) {
        if (!entry.empty()) {
            entries.push_back(Text::lowercased(entry));
        }
    }
    return entries;
}

bool HostPolicy::isAllowed(std::string_view host, const std::vector<std::string>& entries) {
    return std::any_of(entries.begin(), entries.end(), [host](const std::string& entry) {
        if (host == entry) {
            return true;
        }
        // "api.example.com" is admitted by "example.com"; "badexample.com" is not.
        return !entry.empty() && host.size() > entry.size() && host.ends_with(entry) &&
               host[host.size() - entry.size() - 1] == '.';
    });
}

bool HostPolicy::isLoopback(std::string_view lowercasedHost) {
    static constexpr std::array<std::string_view, 4> names{"localhost", "127.0.0.1", "::1", "[::1]"};
    return std::find(names.begin(), names.end(), lowercasedHost) != names.end();
}

namespace {

// The URL as written, cut before its query and fragment, so a refused URL never echoes a secret
// carried in its parameters.
std::string withoutQueryOrFragment(const std::string& text) {
    const auto cut = text.find_first_of("?#");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

} // namespace

std::optional<HTTPAPIError> HostPolicy::refusal(const URL& url, const std::vector<std::string>& allowedHosts) {
    const auto host = url.host();
    if (!host) {
        return HTTPAPIError::hostNotAllowed(withoutQueryOrFragment(url.absoluteString()));
    }
    const std::string lowered = Text::lowercased(*host);
    if (!isAllowed(lowered, normalized(allowedHosts))) {
        return HTTPAPIError::hostNotAllowed(*host);
    }
    const auto& scheme = url.scheme();
    const std::string loweredScheme = scheme ? Text::lowercased(*scheme) : std::string();
    if (loweredScheme == "https" || (loweredScheme == "http" && isLoopback(lowered))) {
        return std::nullopt;
    }
    return HTTPAPIError::hostNotAllowed((scheme ? *scheme : std::string("no scheme")) + " is not https, and " +
                                        lowered + " is not loopback");
}

} // namespace tw::detail
