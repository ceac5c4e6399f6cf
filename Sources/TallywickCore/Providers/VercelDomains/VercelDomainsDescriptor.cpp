// The Vercel Domains descriptor, built once.
#include "Providers/VercelDomains/VercelDomainsDescriptor.hpp"

#include "Providers/VercelDomains/VercelDomainsStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the domain listing: the two credentials it asks for, the host it may reach, its
// refresh interval and the strategy that does the work. The value is assembled by a lambda that
// runs on the first call, and later calls return the same object. The host comes from the shared
// apiHost constant, which the strategy's page address also uses.
const ProviderDescriptor& VercelDomainsDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::vercelDomains;
        d.displayName = std::string(providerName);
        // Amounts here count domains rather than money, in line with the ledger side set below.
        d.unit = UsageUnit::domains;
        // The closing false is what lets the token stand without a team ID; the strategy then
        // leaves "teamId" out of the request.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Access token",
                            "Paste the Vercel access token",
                            "Account Settings, Tokens. Scope it to the team that holds the domains.",
                            "https://vercel.com/account/settings/tokens",
                            false,
                            {"Open Account Settings, Tokens.",
                             "Name the token and set its scope to the team that owns the domains.",
                             "Pick an expiration, click Create, and copy the token: it is shown only once."}},
            // Not marked optional although it may stay empty: the account sheet asks the credential
            // kind (either value suffices) whether the typed values are enough.
            CredentialField{"Team ID (optional)",
                            "team_\u2026",
                            "Only when the domains belong to a team. Leave empty for a personal account.",
                            "https://vercel.com/dashboard",
                            false,
                            {"Open the team in the Vercel dashboard, then Settings, General.",
                             "Copy the Team ID, which starts with team_."}},
            false);
        d.ledgerSide = LedgerSide::domains;
        d.source = SourceKind::api;
        d.docURL = "https://vercel.com/docs/rest-api/reference/endpoints/domains/list-all-the-domains";
        d.docCheckedAt = "2026-11-06";
        // Only the host is shared with the strategy: the path "/v5/domains" is written again in
        // pageURL, so a new API version has to be changed in both places.
        d.endpoints = {{"GET", "https://" + std::string(apiHost) + "/v5/domains",
                        "every domain on the team, with expiry and auto-renew for those bought at Vercel"}};
        d.allowedHosts = {std::string(apiHost)};
        // Twelve times the 300 that the Vast.ai, Vonage and Vultr descriptors use.
        d.minimumRefreshInterval = 3600;
        d.dashboardURL = "https://vercel.com/dashboard/domains";
        d.accentHex = 0x000000;
        d.symbolName = "globe";
        // The strategy skips domains without a usable expiry date, so the list can be shorter than
        // the one in the dashboard.
        d.caveat = "Only domains bought through Vercel. Domains registered elsewhere and pointed at Vercel renew at "
                   "their own registrar.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const VercelDomainsStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
