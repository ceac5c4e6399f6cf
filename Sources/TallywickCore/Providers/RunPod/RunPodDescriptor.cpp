// The RunPod descriptor, built once.
#include "Providers/RunPod/RunPodDescriptor.hpp"

#include "Providers/RunPod/RunPodStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the RunPod API origin and the descriptor that presents the provider to the rest of the
// program. Both are function-local statics, built on first use and returned by reference. The
// endpoint texts and the allowed host are derived from the origin, which is also the base from
// which the strategy builds its billing requests.
const URL& RunPodDescriptor::apiURL() {
    static const URL url = *URL::make("https://rest.runpod.io");
    return url;
}

const ProviderDescriptor& RunPodDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // Ends in a slash so that a list name can follow directly, as in "/v1/billing/pods".
        const std::string billing = apiURL().absoluteString() + "/v1/billing/";
        ProviderDescriptor d;
        d.id = ProviderID::runpod;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(
            CredentialField{"API key",
                            "Paste the RunPod key",
                            "A read scope is enough. Reading billing costs nothing.",
                            "https://console.runpod.io/user/settings",
                            false,
                            {"Open the RunPod console, Settings, Credentials, then the API Keys tab.",
                             "Click Create API Key and give it a name.",
                             "Choose the Read Only permission, click Create and copy the key."}});
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.runpod.io/api-reference/billing/GET/billing/pods";
        d.docCheckedAt = "2026-09-16";
        // These entries repeat by hand what the header fixes in lists and windowDays. A list added
        // there, or another window length, needs its text changed here as well.
        d.endpoints = {
            {"GET", billing + "pods", "what pods were charged over the last 30 days"},
            {"GET", billing + "endpoints", "the same for serverless endpoints"},
            {"GET", billing + "networkvolumes", "the same for network volumes"},
        };
        // One host is enough, because the three billing lists differ only in their path.
        d.allowedHosts = {*apiURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://console.runpod.io/user/billing";
        d.accentHex = 0x673AB7;
        d.symbolName = "cpu.fill";
        d.caveat = "Reports spend, not the credit balance. Pods, endpoints and volumes are summed.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const RunPodStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
