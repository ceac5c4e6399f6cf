// Reads a Firecrawl team's credit usage with one request and decodes it strictly.
#pragma once

#include "Providers/UsageFetchStrategy.hpp"

#include <string>

namespace tw {

class FirecrawlStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    std::string id() const override { return "firecrawl.team-credit-usage"; }
    std::string displayName() const override { return "Team credit usage API"; }
    // Throws missingCredentials before any request for a blank key; status 200 is decoded, any
    // other status mapped by ProviderHTTP::mapStatus; a body that does not decode, or carries no
    // "data", or whose figures overflow to infinity, is parseFailed. Errors of the HTTP client pass
    // unchanged.
    UsageSnapshot fetch(const FetchContext& context) const override;
};

} // namespace tw
