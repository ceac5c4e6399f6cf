// The Scaleway descriptor, built once.
#include "Providers/Scaleway/ScalewayDescriptor.hpp"

#include "Providers/Scaleway/ScalewayStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the fixed description of the Scaleway provider and the one address its fetch uses. The
// descriptor takes its endpoint row and its allowed host from consumptionsURL(), and the strategy
// stored in it builds its request from the same URL, so the three cannot drift apart. Both
// functions build their value on the first call and return a reference to a local static, which is
// initialised once even when threads race for it and stays valid until the program ends.
const URL& ScalewayDescriptor::consumptionsURL() {
    // The result of make is dereferenced without a check, so an edited literal must still parse as
    // a URL.
    static const URL url = *URL::make("https://api.scaleway.com/billing/v2beta1/consumptions");
    return url;
}

const ProviderDescriptor& ScalewayDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::scaleway;
        d.displayName = std::string(providerName);
        // Nominal only: the currency actually billed travels with each snapshot as a currency
        // code, set by the strategy.
        d.unit = UsageUnit::usd;
        // The order of the pair matters: the strategy sends the first field as the X-Auth-Token
        // header and the second as the organization_id query item.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Secret key",
                            "Paste the Scaleway secret key",
                            "Scaleway console, IAM, API keys. The key needs the\nBillingReadOnly permission set.",
                            "https://console.scaleway.com/iam/api-keys",
                            false,
                            {"In the Scaleway console, open IAM and API keys from the top-right menu.",
                             "Give the bearer (an IAM application is best) a policy with the BillingReadOnly "
                             "permission set.",
                             "Click + Generate API key, choose that bearer and generate.",
                             "Copy the secret key: it is shown only once."}},
            CredentialField{
                "Organization ID",
                "11111111-2222-3333-4444-555555555555",
                "Console, Organization, Settings. Not a secret, but the consumption endpoint requires it "
                "and will not infer it from the key.",
                "https://console.scaleway.com/organization/settings",
                false,
                {"Open Organization settings in the Scaleway console.", "Click Copy ID next to the Organization name."},
                true},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://www.scaleway.com/en/developers/api/billing/";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {{"GET", consumptionsURL().absoluteString(),
                        "this billing period's consumption, by product, in the account's currency"}};
        d.allowedHosts = {*consumptionsURL().host()};
        d.minimumRefreshInterval = 1800;
        d.dashboardURL = "https://console.scaleway.com/billing/consumption";
        d.accentHex = 0x4F0599;
        d.symbolName = "server.rack";
        d.caveat = "The open billing period, in the currency Scaleway bills the account in, which for most accounts "
                   "is euros rather than dollars. Nothing is converted.";
        // The fetch sends no dates and ignores the window length of its context, so its figure
        // cannot be presented as covering a chosen range.
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const ScalewayStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
