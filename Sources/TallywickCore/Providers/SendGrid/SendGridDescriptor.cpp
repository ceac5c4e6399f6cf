// The SendGrid descriptor, built once.
#include "Providers/SendGrid/SendGridDescriptor.hpp"

#include "Providers/SendGrid/SendGridStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the provider's descriptor on the first call and returns the same object from then on. Its
// texts tell the user which key to create, its hosts and path come from the constants that the
// strategy also uses, and its region setting is what SendGridStrategy::host() later looks up
// through this very function.
const ProviderDescriptor& SendGridDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::sendgrid;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            std::string(keyPrefix) + "…",
            "SendGrid, Settings, API Keys. A restricted key works as long as\n"
            "Stats has read access. A full access key is not needed.",
            "https://app.sendgrid.com/settings/api_keys",
            false,
            {"In SendGrid, go to Settings, then API Keys, and click Create API Key.",
             "Name the key and choose Custom Access.", "Give Stats read access and leave every other permission off.",
             "Click Create & View and copy the key: SendGrid shows it only once."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://www.twilio.com/docs/sendgrid/api-reference/stats/retrieve-global-email-statistics";
        d.docCheckedAt = "2026-09-18";
        // Lists the global host only; an account whose region is "eu" sends the same path to the
        // EU host instead.
        d.endpoints = {{"GET", "https://" + std::string(globalHost) + std::string(statsPath),
                        "emails submitted and delivered per day over the chosen window"}};
        d.allowedHosts = {std::string(registeredDomain)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.sendgrid.com/statistics";
        d.accentHex = 0x1A82E2;
        d.symbolName = "paperplane.fill";
        d.caveat = "Emails submitted, which is what SendGrid bills. It publishes no plan allowance here, so this is "
                   "a count rather than a percentage.";
        // The fetch asks for explicit start and end dates taken from the window length, so its
        // figure does cover the chosen range.
        d.reportsWindowAsRange = true;
        // Constructing the strategy must not lead to SendGridStrategy::host(), which calls
        // descriptor(): entering the initialiser of a local static again while it runs is
        // undefined behaviour.
        d.strategies = {std::make_shared<const SendGridStrategy>()};
        // The stored values matter, not the titles: host() compares with "eu", and the empty value
        // falls through to the global host.
        d.settings = {SettingField{std::string(regionOverrideKey),
                                   "Region",
                                   "",
                                   "EU for a subuser or account kept in the EU region.",
                                   false,
                                   false,
                                   {{"", "Global"}, {"eu", "EU"}}}};
        return d;
    }();
    return built;
}

} // namespace tw
