// The Netlify descriptor, built once, and the addresses of its two requests.
#include "Providers/Netlify/NetlifyDescriptor.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Netlify/NetlifyStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the addresses for Netlify's two requests and the descriptor that presents the provider to
// the rest of the program. The accounts address and the descriptor are local statics, made on
// first use and returned by reference. The build status address is made for each account id and
// refuses ids that would need encoding. The strategy held by the descriptor calls back into all
// three functions while it fetches.
const std::optional<URL>& NetlifyDescriptor::accountsURL() {
    static const std::optional<URL> url = URL::make("https://api.netlify.com/api/v1/accounts");
    return url;
}

std::optional<URL> NetlifyDescriptor::buildStatusURL(std::string_view accountID) {
    // Encoding leaves an id unchanged only when it has nothing to encode: "a b" would become
    // "a%20b", which differs, so it is refused. An empty id, "." and ".." pass this comparison and
    // are left to appendPathSegment below.
    if (detail::percentEncodedUnreserved(accountID) != accountID) {
        return std::nullopt;
    }
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    components.setPath("/api/v1");
    // The calls run from left to right and stop at the first failure, so the order here is the
    // order in the path: the id "abc123" gives "/api/v1/abc123/builds/status".
    if (!components.appendPathSegment(accountID) || !components.appendPathSegment("builds") ||
        !components.appendPathSegment("status")) {
        return std::nullopt;
    }
    return components.url();
}

const ProviderDescriptor& NetlifyDescriptor::descriptor() {
    // Built once and then shared. NetlifyStrategy::resolveAccount calls descriptor() during a
    // fetch, so nothing in this lambda may start a fetch: entering a local static again while it
    // is being initialised is undefined behaviour.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::netlify;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::percent;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Personal access token",
            "Paste the Netlify token",
            "User settings, Applications, Personal access tokens.",
            "https://app.netlify.com/user/applications#personal-access-tokens",
            false,
            {"Open User settings, Applications, Personal access tokens.",
             "Click New access token and give it a descriptive name.",
             "Pick an Expiration date, then click Generate token.",
             "Copy the token before leaving the page: it cannot be shown again."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://open-api.netlify.com/#tag/accountType";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"GET", "https://api.netlify.com/api/v1/accounts", "finds the account when none is pinned"},
            {"GET", "https://api.netlify.com/api/v1/{account_id}/builds/status",
             "build minutes used against the plan's allowance, and the cycle"},
        };
        // The same constant supplies the host in buildStatusURL, but accountsURL and the endpoint
        // texts write it out, so a new host has to be changed in each place.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 600;
        d.dashboardURL = "https://app.netlify.com/";
        d.accentHex = 0x00AD9F;
        d.symbolName = "hammer";
        d.caveat = "Build minutes, which is what runs out on Netlify. Bandwidth is not reported here.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const NetlifyStrategy>()};
        // The id becomes a folder of the request's address.
        d.settingRule = &AccountSettings::segmentComplaint;
        // resolveAccount reads the override under this same key, and passes this descriptor along
        // when it does.
        d.settings = {SettingField{std::string(accountOverrideKey),
                                   "Team ID",
                                   "Paste the team ID",
                                   "The team to read when the token sees several. The first team when not set.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
