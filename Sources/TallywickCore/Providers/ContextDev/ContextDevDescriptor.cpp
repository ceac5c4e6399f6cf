// The context.dev descriptor, built once.
#include "Providers/ContextDev/ContextDevDescriptor.hpp"

#include "Providers/ContextDev/ContextDevStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the fixed description of the context.dev provider and the address its usage is read
// from. Both functions keep their value in a function-local static, which C++ initialises once on
// first call even with several threads, so the returned references stay usable after the call.
// `descriptor` takes its endpoint and allowed host from `usageURL`, which keeps them in step with
// the address the strategy requests.
const URL& ContextDevDescriptor::usageURL() {
    static const URL url = *URL::make("https://api.context.dev/v1/org/usage");
    return url;
}

const ProviderDescriptor& ContextDevDescriptor::descriptor() {
    // The lambda runs at once, so the descriptor can be filled in member by member and still end
    // up const.
    static const ProviderDescriptor built = [] {
        const std::string name(providerName);
        ProviderDescriptor d;
        d.id = ProviderID::contextDev;
        d.displayName = name;
        d.unit = UsageUnit::credits;
        // The values follow the member order of `CredentialField`: `false` makes the input
        // mandatory, and `isPublic`, left out at the end, keeps its default of false, so the key
        // is typed into a masked input.
        d.credentialKind = CredentialKind::apiKey(
            CredentialField{"API key",
                            "Paste the " + name + " API key",
                            "Reports the organisation's credits. A restricted key needs the logs:read permission.",
                            "https://context.dev/dashboard",
                            false,
                            {"Sign in to " + name + " and open API Keys in the dashboard.",
                             "Create a key, or restrict one to the logs:read permission, which is all Tallywick reads.",
                             "Copy the key: it is shown only once."}});
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.context.dev/api-reference/org/usage";
        d.docCheckedAt = "2026-11-09";
        d.endpoints = {
            {"GET", usageURL().absoluteString(), "credits remaining, credits used this period and the next refill"}};
        // Derived from the request address, so a change of host there carries over to this list.
        d.allowedHosts = {*usageURL().host()};
        d.minimumRefreshInterval = 300;
        d.dashboardURL = "https://context.dev/dashboard/subscription";
        d.accentHex = 0x6D5BFF;
        d.symbolName = "doc.text.magnifyingglass";
        d.caveat = "Unused credits do not carry over: the balance resets to the plan's amount at each refill.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const ContextDevStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
