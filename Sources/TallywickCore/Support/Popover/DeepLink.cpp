// Reading the program's own links.
#include "Support/Popover/DeepLink.hpp"

#include "Foundation/URL.hpp"

namespace tw {

// Tests the scheme before anything else, then reads a focus for the host "account" alone; an id
// that does not parse leaves the focus absent, yet the link still counts.
std::optional<DeepLink> DeepLink::parse(std::string_view text) {
    const std::optional<URL> url = URL::make(text);
    if (!url || url->scheme() != std::optional<std::string>(std::string(scheme))) {
        return std::nullopt;
    }
    DeepLink link;
    if (url->host() == std::optional<std::string>("account")) {
        link.focus = UUID::fromString(url->lastPathComponent());
    }
    return link;
}

} // namespace tw
