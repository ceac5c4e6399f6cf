// The Firecrawl descriptor, built once.
#include "Providers/Firecrawl/FirecrawlDescriptor.hpp"

#include "Providers/Firecrawl/FirecrawlStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Holds the provider's fixed facts: the credential form, endpoint, host list, refresh interval and
// strategy. Both functions keep their value in a function-local static, so the first call builds
// it and later calls return the same reference. descriptor() takes its endpoint text and its host
// from creditUsageURL(), so one URL constant feeds them.
const URL& FirecrawlDescriptor::creditUsageURL() {
    // The optional from make is dereferenced unchecked, so this literal has to stay a parseable
    // URL.
    static const URL url = *URL::make("https://api.firecrawl.dev/v2/team/credit-usage");
    return url;
}

const ProviderDescriptor& FirecrawlDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::firecrawl;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::credits;
        d.credentialKind =
            CredentialKind::apiKey(CredentialField{"API key",
                                                   "fc-…",
                                                   "Reports the whole team's credits, not just this key's.",
                                                   "https://www.firecrawl.dev/app/api-keys",
                                                   false,
                                                   {"Sign in to Firecrawl and open API Keys in the dashboard.",
                                                    "Copy the key, which starts with fc-, or create a new one."}});
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.firecrawl.dev/api-reference/endpoint/credit-usage";
        d.docCheckedAt = "2026-09-15";
        d.endpoints = {
            {"GET", creditUsageURL().absoluteString(), "remaining credits, plan credits and the billing period"}};
        // Derived from the URL instead of typed again, so a host changed in creditUsageURL()
        // reaches this list as well. The dereference needs a URL that has a host.
        d.allowedHosts = {*creditUsageURL().host()};
        d.minimumRefreshInterval = 300;
        d.dashboardURL = "https://www.firecrawl.dev/app/usage";
        d.accentHex = 0xFF6B35;
        d.symbolName = "flame";
        d.caveat = "Plan credits exclude coupon and pay-as-you-go credits, so remaining can exceed the plan total.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const FirecrawlStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
