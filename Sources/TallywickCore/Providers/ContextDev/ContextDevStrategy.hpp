// Reads a context.dev organisation's usage with one request and decodes it strictly.
#pragma once

#include "Providers/UsageFetchStrategy.hpp"

#include <string>

namespace tw {

class ContextDevStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    std::string id() const override { return "context-dev.org-usage"; }
    std::string displayName() const override { return "Organisation usage API"; }
    // Throws missingCredentials before any request for a blank key; status 200 is decoded, any
    // other status mapped by ProviderHTTP::mapStatus; a body that does not decode is parseFailed
    // with the decoder's detail, and so is one whose figures overflow to infinity. Errors of the
    // HTTP client pass unchanged.
    UsageSnapshot fetch(const FetchContext& context) const override;
};

} // namespace tw
