// Reads a Twilio account's balance and currency with the Account SID and auth token. A balance in
// another currency than US dollars is shown in credits, so it never joins a dollar total.
#pragma once

#include "Providers/UsageFetchStrategy.hpp"

#include <string>

namespace tw {

struct FetchContext;

class TwilioStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    std::string id() const override { return "twilio.balance"; }
    std::string displayName() const override { return "Account balance API"; }
    // Checks, before anything is sent: the SID, then the token, then that the SID holds only
    // letters and numbers.
    UsageSnapshot fetch(const FetchContext& context) const override;
};

} // namespace tw
