// The Bitly descriptor, built once, and the addresses of its two requests.
#include "Providers/Bitly/BitlyDescriptor.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Bitly/BitlyStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the Bitly provider and supplies the addresses its fetch calls. The strategy asks for
// the organisation list first, then passes a guid from that reply to planLimitsURL. Both addresses
// come back as optionals that the caller checks before sending. The descriptor also owns the
// strategy object, and its one setting uses the same key under which the strategy looks up the
// account's override.
const std::optional<URL>& BitlyDescriptor::organizationsURL() {
    static const std::optional<URL> url = URL::make("https://api-ssl.bitly.com/v4/organizations");
    return url;
}

std::optional<URL> BitlyDescriptor::planLimitsURL(std::string_view guid) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    // The fixed part of the path has to be set first, since each append adds one level at the end:
    // a guid "Og1" gives /v4/organizations/Og1/plan_limits.
    components.setPath("/v4/organizations");
    // One segment whatever the listed guid holds, so it can never add, drop or climb a level.
    if (!components.appendPathSegment(guid) || !components.appendPathSegment("plan_limits")) {
        // The strategy turns this empty result into a parseFailed error and sends no second
        // request.
        return std::nullopt;
    }
    return components.url();
}

const ProviderDescriptor& BitlyDescriptor::descriptor() {
    // The lambda lets the fields be assigned one by one before the object becomes const. It runs
    // once, on the first call.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::bitly;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Access token",
            "Paste the Bitly token",
            "Bitly, Settings, API, Generic Access Token.",
            "https://app.bitly.com/settings/api/",
            false,
            {"Click Settings in the left sidebar.", "Under Developer settings, click API.",
             "Enter your Bitly password and click Generate token.", "Click Copy to copy the token."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://dev.bitly.com/api-reference/";
        d.docCheckedAt = "2026-09-18";
        // These entries are descriptive, with {guid} as a placeholder. The addresses really
        // requested come from the two functions above, so a changed path has to be changed in both
        // places.
        d.endpoints = {
            {"GET", "https://api-ssl.bitly.com/v4/organizations", "finds the organization and its plan"},
            {"GET", "https://api-ssl.bitly.com/v4/organizations/{guid}/plan_limits",
             "links, custom links, QR codes and tracked clicks used against the plan"},
        };
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.bitly.com/";
        d.accentHex = 0xEE6123;
        d.symbolName = "link";
        d.caveat = "Links created is the headline. Bitly meters custom links, QR codes and tracked clicks separately, "
                   "and those are shown beside it.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const BitlyStrategy>()};
        // Left blank, or set to something that matches no listed organisation, the strategy reads
        // the first organisation in the list.
        d.settings = {
            SettingField{std::string(organizationOverrideKey),
                         "Organization",
                         "Paste the organization GUID",
                         "One organization to read when the token sees several. The default organization when not set.",
                         false,
                         false,
                         {}}};
        return d;
    }();
    return built;
}

} // namespace tw
