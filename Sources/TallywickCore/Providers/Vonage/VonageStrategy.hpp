// Reads the Vonage prepaid balance and auto-reload setting. The key and secret travel as query
// items, the only way the balance endpoint takes them, so neither may reach any text the fetch
// raises.
#pragma once

#include "Providers/UsageFetchStrategy.hpp"

#include <string>

namespace tw {

struct FetchContext;

class VonageStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    std::string id() const override { return "vonage.account-balance"; }
    std::string displayName() const override { return "Account balance API"; }
    // Checks the key, then the secret, before anything is sent. The balance is in euros, so the
    // snapshot's unit is credits whatever the descriptor says. An error excerpt of the reply has
    // the key and the secret blanked: a server that echoes its request would otherwise quote them.
    UsageSnapshot fetch(const FetchContext& context) const override;
};

} // namespace tw
