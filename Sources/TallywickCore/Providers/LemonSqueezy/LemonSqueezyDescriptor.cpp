// The Lemon Squeezy descriptor, built once.
#include "Providers/LemonSqueezy/LemonSqueezyDescriptor.hpp"

#include "Providers/LemonSqueezy/LemonSqueezyStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the Lemon Squeezy provider: the key it asks for, the host it may reach, its dollar
// unit, its place on the revenue side and the strategy that does the fetching. The stores URL is
// kept here without a query; the strategy adds page number and size for each request, while the
// descriptor takes its endpoint and host entries from the same value.
const URL& LemonSqueezyDescriptor::storesURL() {
    static const URL url = *URL::make("https://api.lemonsqueezy.com/v1/stores");
    return url;
}

const ProviderDescriptor& LemonSqueezyDescriptor::descriptor() {
    // Filled by a lambda that runs on the first call only. The result is constant from then on,
    // and callers may keep the reference.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::lemonSqueezy;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(
            CredentialField{"API key",
                            "Paste the Lemon Squeezy key",
                            "Settings, API in the Lemon Squeezy dashboard. Read access is enough.",
                            "https://app.lemonsqueezy.com/settings/api",
                            false,
                            {"Open Settings, then API in Lemon Squeezy.", "Create a new API key and give it a name.",
                             "Copy the key now. Keys are valid for one year."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://docs.lemonsqueezy.com/api/stores/list-all-stores";
        d.docCheckedAt = "2026-09-17";
        d.endpoints = {{"GET", storesURL().absoluteString(), "revenue and sales over the last 30 days, per store"}};
        // Derived from the stores URL, so the two cannot drift apart. It is dereferenced unchecked
        // and relies on the literal naming a host.
        d.allowedHosts = {*storesURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.lemonsqueezy.com/dashboard";
        d.accentHex = 0xFFC233;
        d.symbolName = "cart";
        d.caveat = "Always a 30 day window, which is all the API offers, and always in US dollars even when the store "
                   "displays another currency.";
        // The 30 days are fixed by the service, and the strategy sends no dates.
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const LemonSqueezyStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
