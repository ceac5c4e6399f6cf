// Reads the Vast.ai current user's prepaid credit and e-mail address with one request.
#pragma once

#include "Providers/UsageFetchStrategy.hpp"

#include <string>

namespace tw {

struct FetchContext;

class VastAIStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    std::string id() const override { return "vast-ai.current-user"; }
    std::string displayName() const override { return "Current user API"; }
    // The service words a refused key inside its error text, whatever the status, so an
    // unsuccessful reply whose "error" mentions "auth" means a rejected key before the usual
    // status mapping applies.
    UsageSnapshot fetch(const FetchContext& context) const override;
};

} // namespace tw
