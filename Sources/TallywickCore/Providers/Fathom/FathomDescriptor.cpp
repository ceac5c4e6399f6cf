// The Fathom Analytics descriptor, built once.
#include "Providers/Fathom/FathomDescriptor.hpp"

#include "Providers/Fathom/FathomStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the Fathom row once: a lambda initialises a function-local static, so the first call
// fills it in and later calls return the same constant object. The two credentials it describes,
// the API token and the site ID, are what FathomStrategy reads as secret and secondarySecret. Both
// hosts come from the header's constants, the app host for pages the user opens and the API host
// for requests.
const ProviderDescriptor& FathomDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string app = "https://" + std::string(appHost);
        ProviderDescriptor d;
        d.id = ProviderID::fathom;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"API token",
                            "Paste a token",
                            "Settings, API. A read-only token for this site is enough.",
                            app + "/api",
                            false,
                            {"Open the API page in Fathom's settings.", "Click Create new and name the token.",
                             "Set permissions to Read only (all sites), or site-specific for this site.",
                             "Click Save changes and copy the token: it is not shown again."}},
            CredentialField{"Site ID",
                            "ABCDEFGH",
                            "Settings, Sites. The short id next to the site's name, as used in the embed code.",
                            app + "/sites",
                            false,
                            {"Click Settings in Fathom to open the Sites page.",
                             "Find the site in the table and look at the Site ID column.",
                             "Click the code to copy it."},
                            true},
            true);
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://usefathom.com/api/v1/reports";
        d.docCheckedAt = "2026-09-28";
        // Text for display only: FathomStrategy builds its own address and day range, so a new
        // path or a length other than 30 days must be changed in both places.
        d.endpoints = {{"GET", "https://" + std::string(apiHost) + "/v1/aggregations",
                        "daily visits, page views, average visit length and bounce rate for the last 30 days"}};
        // The strategy builds its address from the same constant, which keeps its request within
        // the hosts listed here.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = app + "/";
        d.accentHex = 0x533FEB;
        d.symbolName = "person.2.fill";
        d.caveat = "Days follow the site's timezone in Fathom, so today can lag or lead a UTC day. Visitors are "
                   "counted per day, so a returning visitor counts once per day.";
        d.reportsWindowAsRange = false;
        // The strategy has no data members, so one shared constant instance can serve every fetch.
        d.strategies = {std::make_shared<const FathomStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
