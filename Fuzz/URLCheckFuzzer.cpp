// URLs and hosts from outside (typed addresses, redirect locations, server-given links): parsing,
// the parts, the host typed for an account, and the allow-list and scheme test every request
// passes. None of these may throw, and a host that is accepted is a plain DNS name.
#include "Foundation/URL.hpp"
#include "Foundation/URLComponents.hpp"
#include "FuzzInput.hpp"
#include "HostAPI/HostPolicy.hpp"
#include "Providers/UsageFetcher.hpp"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view input = fuzz::text(data, size);
    const std::optional<std::string> typedHost = UsageFetcher::hostComponent(input);
    if (typedHost && !detail::isValidHostName(*typedHost)) {
        fuzz::finding("a typed host joined the allow-list without being a DNS name");
    }
    std::vector<std::string> allowed{"api.example.com", "127.0.0.1"};
    if (typedHost) {
        allowed.push_back(*typedHost);
    }
    // A redirect location resolved against a provider's address.
    const URL base = *URL::make("https://api.example.com/v1/usage?page=2");
    if (const std::optional<URL> resolved = base.resolving(input)) {
        (void)detail::HostPolicy::refusal(*resolved, allowed);
    }
    const std::optional<URL> url = URL::make(input);
    if (!url) {
        return 0;
    }
    (void)url->pathComponents();
    (void)url->lastPathComponent();
    (void)url->user();
    (void)url->password();
    (void)url->port();
    const URLComponents components(*url);
    if (const std::optional<URL> rebuilt = components.url()) {
        (void)rebuilt->absoluteString();
    }
    (void)detail::HostPolicy::refusal(*url, allowed);
    if (const std::optional<std::string> host = url->host()) {
        (void)detail::HostPolicy::isAllowed(*host, detail::HostPolicy::normalized(allowed));
    }
    return 0;
}
