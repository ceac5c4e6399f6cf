// The Vonage descriptor, built once, and the balance address with its two query items.
#include "Providers/Vonage/VonageDescriptor.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Vonage/VonageStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the balance address from the two credentials and describes the provider that uses it. The
// strategy calls the address builder for each fetch, since the result depends on the credentials,
// whereas the descriptor is fixed and is built once on first use. Both take the host from apiHost,
// so the address requested is on the one allowed host.
std::optional<URL> VonageDescriptor::balanceURL(std::string_view key, std::string_view secret) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    components.setPath("/account/get-balance");
    // The finished address contains the API secret, so it must stay out of logs and error texts.
    components.queryItems =
        std::vector<URLQueryItem>{{"api_key", std::string(key)}, {"api_secret", std::string(secret)}};
    // An empty result is passed on unchanged; the strategy turns it into a parseFailed error.
    return components.url();
}

const ProviderDescriptor& VonageDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // Both credential fields link to this same settings page.
        const std::string settings = "https://dashboard.nexmo.com/settings";
        ProviderDescriptor d;
        d.id = ProviderID::vonage;
        d.displayName = std::string(providerName);
        // Every snapshot says credits: the balance is in euros.
        d.unit = UsageUnit::usd;
        // Every reading needs both values, so the sheet asks for both; the first one names the account
        // and is typed in the clear.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"API key",
                            "From the Vonage dashboard",
                            "Not a secret on its own, but it names the account.",
                            settings,
                            false,
                            {"Sign in to the Vonage API Dashboard and open Settings from the menu under your username.",
                             "In API settings, copy the API key."},
                            true},
            CredentialField{"API secret",
                            "Paste the API secret",
                            "Sent alongside the key. Reading the balance is free.",
                            settings,
                            false,
                            {"On the same Settings page, find the API secret under API settings.",
                             "A secret is shown only when created: if you no longer have it, create a new secret and "
                             "copy it."}},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://developer.vonage.com/en/api/account";
        d.docCheckedAt = "2026-09-16";
        // Written without its query items, so this descriptive text shows no credentials. The host
        // is spelled out here, and a change to apiHost has to be repeated in it.
        d.endpoints = {
            {"GET", "https://rest.nexmo.com/account/get-balance", "prepaid balance and whether auto reload is on"}};
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 300;
        d.dashboardURL = "https://dashboard.nexmo.com/billing-and-payments";
        d.accentHex = 0x871FFF;
        d.symbolName = "phone.arrow.up.right";
        // The strategy backs this up by reporting credits and writing "EUR" into the account
        // identity.
        d.caveat = "Reported in euros, so it is not summed into a dollar total.";
        d.reportsWindowAsRange = false;
        // The only strategy, so a failure in it ends the chain.
        d.strategies = {std::make_shared<const VonageStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
