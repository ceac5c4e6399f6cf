// The whole fetch of a simple-balance provider: key check, the one request, status handling,
// parsing and the snapshot.
#pragma once

#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <string>

namespace tw {

class SimpleBalanceStrategy final : public UsageFetchStrategy {
public:
    explicit SimpleBalanceStrategy(SimpleBalanceSpec spec);

    // The provider's raw identifier + ".balance".
    std::string id() const override;
    std::string displayName() const override { return "Balance API"; }
    // Throws missingCredentials ("Paste a <name> API key.") before any request for a blank key;
    // status 200 is parsed, anything else mapped as ProviderHTTP::mapStatus maps it. Errors of the
    // HTTP client and of the parser pass unchanged. A reading whose figures overflow to infinity is
    // parseFailed ("the figures were too large to read").
    UsageSnapshot fetch(const FetchContext& context) const override;
    // A spec without an endpoint address has nowhere to ask for its balance.
    bool producesReadings() const override { return !spec_.endpointDisplayURL.empty(); }

    const SimpleBalanceSpec& spec() const { return spec_; }

private:
    SimpleBalanceSpec spec_;
};

} // namespace tw
