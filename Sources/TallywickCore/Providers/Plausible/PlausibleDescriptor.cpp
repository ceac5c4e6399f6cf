// The Plausible descriptor, built once.
#include "Providers/Plausible/PlausibleDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Plausible/PlausibleStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Assembles the Plausible provider's description once, on the first call, and returns that same
// object afterwards. It asks for two credentials, a Stats API key and a site domain, and names the
// one query that PlausibleStrategy sends. The query address comes from the same constant the
// strategy uses, so the declared endpoint, the allowed host and the real request change together.
const ProviderDescriptor& PlausibleDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string sites = "https://plausible.io/sites";
        const std::string example(exampleDomain);
        ProviderDescriptor d;
        d.id = ProviderID::plausible;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        // The second field of the pair is not a secret in itself, but it reaches the fetch as
        // context.secondarySecret. The fetch refuses to run when it is blank.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Stats API key",
                            "Paste the Stats API key",
                            "Account settings, API Keys, New API Key, Stats API. It reads stats and nothing else.",
                            "https://plausible.io/settings/api-keys",
                            false,
                            {"Select the team that owns the site. Owner, Admin, Editor or Billing role is required.",
                             "Click your account name, then Settings, API Keys.",
                             "Click New API Key and choose Stats API.",
                             "Copy the key, then click Create API Key: it is shown only once."}},
            CredentialField{
                "Site domain",
                example,
                "The domain exactly as it is named in your Plausible dashboard.",
                sites,
                false,
                {"Open your Plausible sites list.",
                 "Copy the site's domain exactly as listed, for example " + example + ", without https://."},
                true},
            true);
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://plausible.io/docs/stats-api";
        d.docCheckedAt = "2026-09-28";
        d.endpoints = {{"POST", std::string(queryURL),
                        "daily visitors, page views, visits, bounce rate and visit duration, one query"}};
        // The host is taken out of queryURL, and both results are dereferenced unchecked, so that
        // constant must remain a full URL with a host.
        d.allowedHosts = {*URL::make(queryURL)->host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = sites;
        d.accentHex = 0x5850EC;
        d.symbolName = "chart.bar.fill";
        d.caveat = "Visitors are counted per day, so someone who comes back on three days counts three times across a "
                   "longer window.";
        d.reportsWindowAsRange = false;
        // Everyone who holds the descriptor shares this one strategy object, which is const.
        d.strategies = {std::make_shared<const PlausibleStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
