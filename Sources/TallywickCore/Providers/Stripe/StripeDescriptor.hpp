// The Stripe provider: money in over the last 30 days from the account's balance ledger, with the
// feed of revenue events and recurring revenue from its events and subscriptions.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string>
#include <string_view>

namespace tw {

struct StripeDescriptor {
    static const ProviderDescriptor& descriptor();

    StripeDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Stripe";
    // The only host the provider's requests reach.
    static constexpr std::string_view apiHost = "api.stripe.com";

    // "https://api.stripe.com/v1/" followed by `path`.
    static std::string apiAddress(std::string_view path);
};

} // namespace tw
