// The GoDaddy descriptor, built once.
#include "Providers/GoDaddy/GoDaddyDescriptor.hpp"

#include "Providers/GoDaddy/GoDaddyStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes a provider that lists domains instead of measuring spend, so both its unit and its
// ledger side are domains. Its credential is a pair whose second half may stay empty;
// GoDaddyStrategy::fetch tells the two kinds of key apart by whether that half is there. The
// endpoint text and the host list are formed from apiHost, which pageURL() uses too, so the
// described host and the requested one stay the same.
const ProviderDescriptor& GoDaddyDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string keyPage = "https://developer.godaddy.com/keys";
        ProviderDescriptor d;
        d.id = ProviderID::godaddy;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::domains;
        // The order of the fields matters: fetch takes the token or key as the main secret and the
        // API secret as the secondary one.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Access token or API key",
                            "Paste the Personal Access Token, or the API key",
                            "A Personal Access Token with domains read, or a production API key with its secret.",
                            keyPage,
                            false,
                            {"Open the GoDaddy developer portal and sign in.",
                             "Create a Personal Access Token with the domains.domain:read scope.",
                             "Or, with an older production API key, paste the key here and its secret below.",
                             "Copy the token now: it is shown only once."}},
            // Not marked optional although it may stay empty: the account sheet asks the credential
            // kind (either value suffices) whether the typed values are enough.
            CredentialField{"API secret (older keys only)",
                            "Leave empty for a Personal Access Token",
                            "Only for a key and secret pair. A Personal Access Token needs nothing here.",
                            keyPage,
                            false,
                            {"Leave this empty if you pasted a Personal Access Token.",
                             "Otherwise paste the secret shown next to the production key."}},
            false);
        d.ledgerSide = LedgerSide::domains;
        d.source = SourceKind::api;
        d.docURL = "https://developer.godaddy.com/doc/endpoint/domains";
        d.docCheckedAt = "2026-11-06";
        // The path and the page size are plain text here, while the request takes them from
        // pageURL() and pageSize, so a change there has to be repeated in this entry.
        d.endpoints = {{"GET", "https://" + std::string(apiHost) + "/v1/domains",
                        "every domain with its expiry date and auto-renew setting, 1000 a page"}};
        d.allowedHosts = {std::string(apiHost)};
        // One refresh can send up to 20 requests, one for each page, so a shorter interval costs
        // more here than for a provider with a single request.
        d.minimumRefreshInterval = 3600;
        d.dashboardURL = "https://dcc.godaddy.com/control/portfolio";
        d.accentHex = 0x1BDBDB;
        d.symbolName = "globe";
        // Describes the filter in isGone(); a status added or removed there may call for new
        // wording.
        d.caveat = "Lists active domains only. Cancelled and transferred-out domains are left out.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const GoDaddyStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
