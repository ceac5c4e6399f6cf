// One documented request of a provider, shown in the provider catalogue and the account sheet.
#pragma once

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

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

    // Exactly the keys "method", "url" and "purpose", all required texts.
    void encode(JSONEncoder::KeyedContainer& c) const {
        c.encode("method", method);
        c.encode("url", url);
        c.encode("purpose", purpose);
    }
    static EndpointDoc decode(const JSONDecoder::KeyedContainer& c) {
        return EndpointDoc{c.decode<std::string>("method"), c.decode<std::string>("url"),
                           c.decode<std::string>("purpose")};
    }

    bool operator==(const EndpointDoc&) const = default;
};

} // namespace tw
