// The Cloudflare Registrar descriptor, built once.
#include "Providers/CloudflareRegistrar/CloudflareRegistrarDescriptor.hpp"
#include "Providers/AccountSettings.hpp"

#include "Providers/CloudflareRegistrar/CloudflareRegistrarStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the registrar provider as data: one API token, the addresses read, an optional account
// id and the strategy that does the reading. Everything is assembled in a lambda that runs once,
// on the first call, with thread-safe initialisation; later calls return a reference to the same
// object, valid until the program ends. The API addresses and the allowed host come from one host
// constant, so they stay in agreement.
const ProviderDescriptor& CloudflareRegistrarDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // Scheme and host only, with no trailing slash, because each path appended below starts
        // with one.
        const std::string api = "https://" + std::string(apiHost);
        ProviderDescriptor d;
        d.id = ProviderID::cloudflareRegistrar;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::domains;
        // A single field suffices here, as the token stands alone with no second secret to pair it
        // with.
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API token",
            "Paste the Cloudflare API token",
            "My Profile, API Tokens. Needs Registrar read on the account that holds the domains.",
            "https://dash.cloudflare.com/profile/api-tokens",
            false,
            {"Open My Profile, API Tokens, and click Create Token.", "Choose Create Custom Token and give it a name.",
             "Add the Account permission Registrar: Domains, set to Read, for your account.",
             "Click Continue to summary, then Create Token, and copy it: it is shown only once."}});
        d.ledgerSide = LedgerSide::domains;
        d.source = SourceKind::api;
        d.docURL = "https://developers.cloudflare.com/api/resources/registrar/";
        d.docCheckedAt = "2026-11-06";
        // The account list comes first because the registrations path needs an account id; by its
        // own description, that first request serves only accounts with no pinned id.
        d.endpoints = {
            {"GET", api + "/client/v4/accounts", "finds the account when none is pinned"},
            {"GET", api + "/client/v4/accounts/{account}/registrar/registrations",
             "every registration with its expiry date and auto-renew setting"},
        };
        // The bare host, without the scheme that the endpoint addresses carry. The dashboard lives
        // on another host and is not listed.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 3600;
        d.dashboardURL = "https://dash.cloudflare.com/?to=/:account/domains";
        d.accentHex = 0xF6821F;
        d.symbolName = "globe";
        d.caveat = "Domains registered at Cloudflare only. Domains elsewhere that only use its DNS are not listed.";
        // Registrations carry expiry dates rather than amounts per day, so there is no spending
        // range to show.
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const CloudflareRegistrarStrategy>()};
        // The id becomes a folder of the request's address.
        d.settingRule = &AccountSettings::segmentComplaint;
        // The only setting, and so the value the rule above is there for: an account id has to fit
        // in a single path segment. Left unset, the first account is read.
        d.settings = {SettingField{std::string(accountOverrideKey),
                                   "Account ID",
                                   "Paste the account ID",
                                   "The account to read when the token sees several. Cloudflare dashboard, Account "
                                   "home, Account ID. The first account when not set.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
