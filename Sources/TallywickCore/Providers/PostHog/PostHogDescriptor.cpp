// The PostHog descriptor, built once.
#include "Providers/PostHog/PostHogDescriptor.hpp"

#include "Providers/PostHog/PostHogStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Assembles the static record that describes PostHog to the rest of the program: two credential
// fields with their instructions, the endpoint, the allowed host and the strategy that does the
// fetching. It is built on the first call and returned by reference after that. The region names
// in the help text come from the constants the strategy uses to choose a host, so the instructions
// and the requests stay in step.
const ProviderDescriptor& PostHogDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string us(usHost);
        const std::string eu(euHost);
        const std::string home = "https://" + us + "/";
        ProviderDescriptor d;
        d.id = ProviderID::posthog;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        // The order of the two fields matters: PostHogStrategy::fetch takes the key from the main
        // secret and the project from the secondary one.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Personal API key",
                            "phx_…",
                            "Settings, Personal API keys. Give it the Query Read scope and nothing else.",
                            "https://" + us + "/settings/user-api-keys",
                            false,
                            {"Open Settings, Personal API keys (use " + eu + " for EU Cloud).",
                             "Click + Create a personal API Key and give it a label.",
                             "Select only the Query Read scope.",
                             "Copy the phx_… key now: it is hidden after a refresh."}},
            CredentialField{"Project URL or ID",
                            std::string(exampleProjectAddress),
                            "Paste the address of any page in your project. It says which region and which project "
                            "to read.",
                            home,
                            false,
                            {"Open your project in PostHog (" + us + " or " + eu + ").",
                             "Copy the address from the browser bar, which contains /project/<id>.",
                             "Or open Project settings and copy the Project ID shown there."},
                            true},
            true);
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://posthog.com/docs/api/queries";
        d.docCheckedAt = "2026-09-28";
        // Descriptive text that shows the US host alone, with {id} left as a placeholder. The
        // address really requested comes from queryURL and may be on the EU host.
        d.endpoints = {{"POST", "https://" + us + "/api/projects/{id}/query/",
                        "daily unique visitors, page views and sessions for the last 30 days, one query"}};
        // Requests go to the us or eu subdomain. The former app host is accepted in a pasted
        // address but never contacted, because regionOf replaces it with the US one.
        d.allowedHosts = {std::string(baseDomain)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = home;
        d.accentHex = 0xF54E00;
        d.symbolName = "person.2.fill";
        d.caveat = "Visitors are counted per day, so someone who comes back on three days counts three times across "
                   "a longer window.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const PostHogStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
