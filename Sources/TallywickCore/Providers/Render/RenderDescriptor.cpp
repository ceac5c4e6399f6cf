// The Render descriptor, built once.
#include "Providers/Render/RenderDescriptor.hpp"

#include "Providers/Render/RenderStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the two fixed Render API addresses and the descriptor that presents the provider to the
// rest of the program. The three functions keep their value in a function-local static, built on
// the first call, so the references they return stay valid while the program runs. The descriptor
// takes its endpoint list and its allowed host from the same address functions that the strategy
// sends to, so an address changed there changes in the descriptor too.
const URL& RenderDescriptor::servicesURL() {
    // The result is dereferenced at once, so the literal has to be one that URL::make accepts.
    static const URL url = *URL::make("https://api.render.com/v1/services");
    return url;
}

const URL& RenderDescriptor::bandwidthURL() {
    static const URL url = *URL::make("https://api.render.com/v1/metrics/bandwidth");
    return url;
}

const ProviderDescriptor& RenderDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // Gives "rnd_…", used both as the field's hint and inside the last instruction.
        const std::string prefix = std::string(keyPrefix) + "…";
        ProviderDescriptor d;
        d.id = ProviderID::render;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        d.credentialKind = CredentialKind::apiKey(
            CredentialField{"API key",
                            prefix,
                            "Render dashboard, Account Settings, API Keys.",
                            "https://dashboard.render.com/u/settings#api-keys",
                            false,
                            {"Open Account Settings in the Render Dashboard and find API Keys.",
                             "Click Create API Key and give it a name.",
                             "Copy the " + prefix + " key now: it is shown in full only once."}});
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://api-docs.render.com/reference/get-bandwidth";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"GET", servicesURL().absoluteString(), "lists the services this key can see"},
            {"GET", bandwidthURL().absoluteString(),
             "outbound bandwidth per hour over the window, across those services"},
        };
        // The host is taken from the services address alone, so the bandwidth address has to stay
        // on that same host.
        d.allowedHosts = {*servicesURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://dashboard.render.com/billing";
        d.accentHex = 0x46E3B7;
        d.symbolName = "arrow.up.arrow.down.circle";
        d.caveat = "Outbound bandwidth in gigabytes, rounded to two places. Instance hours are a flat plan cost and "
                   "are not reported here. At most " +
                   std::to_string(serviceLimit) + " services.";
        d.reportsWindowAsRange = true;
        d.strategies = {std::make_shared<const RenderStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
