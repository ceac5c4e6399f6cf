// One documented request of a provider, shown in the provider catalogue and the account sheet.
#pragma once

#include <string>

namespace tw {

struct EndpointDoc {
    std::string method;
    // The address as shown to the user; it may hold placeholders for path parts.
    std::string url;
    // What the request reads.
    std::string purpose;

    // The method, one blank and the url, both unchanged.
    std::string display() const { return method + " " + url; }

    bool operator==(const EndpointDoc&) const = default;
};

} // namespace tw
