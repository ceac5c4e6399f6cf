// The Turso descriptor, built once, and the addresses of its two requests.
#include "Providers/Turso/TursoDescriptor.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Turso/TursoStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the Turso provider's fixed description and the two addresses used to read usage. The
// first lists the organizations and never varies, so it is parsed once and kept; the second is
// built for each slug. The descriptor is also built once and holds the strategy object that does
// the fetching.
const std::optional<URL>& TursoDescriptor::organizationsURL() {
    static const std::optional<URL> url = URL::make("https://api.turso.tech/v1/organizations");
    return url;
}

// Assembles the address from parts instead of joining strings, so "acme" gives
// `/v1/organizations/acme/usage`. Callers must handle an empty result, since a slug can be
// refused.
std::optional<URL> TursoDescriptor::usageURL(std::string_view slug) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    // Sets the base path first, because the two segments are appended to whatever is already
    // there.
    components.setPath("/v1/organizations");
    // One segment whatever the listed slug holds, so it can never add, drop or climb a level.
    if (!components.appendPathSegment(slug) || !components.appendPathSegment("usage")) {
        return std::nullopt;
    }
    return components.url();
}

const ProviderDescriptor& TursoDescriptor::descriptor() {
    // The lambda lets the descriptor be filled field by field and still end up const. It runs on
    // the first call, and later calls return the same object.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::turso;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Platform API token",
            "Paste the Turso token",
            "Run \"turso auth api-tokens mint tallywick\" in a terminal, or take one from\n"
            "the dashboard under Settings, API Tokens. A database auth\n"
            "token is a different thing and cannot read usage.",
            "https://app.turso.tech/account/api-tokens",
            false,
            {"Install the Turso CLI and run turso auth login.",
             "Run turso auth api-tokens mint <name> --org <your-org> to scope the token to one organization.",
             "Copy the token it prints. A database auth token will not work."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.turso.tech/api-reference/organizations/usage";
        d.docCheckedAt = "2026-09-18";
        // These entries are descriptive text: `{slug}` is a placeholder, and the real address
        // comes from `usageURL`.
        d.endpoints = {
            {"GET", "https://api.turso.tech/v1/organizations",
             "finds the organization when none is pinned, and its plan"},
            {"GET", "https://api.turso.tech/v1/organizations/{slug}/usage",
             "rows read and written in the open billing cycle"},
        };
        // Shares `apiHost` with `usageURL`, but `organizationsURL` and the endpoint texts spell
        // the host out, so a change of host has to reach all of them.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.turso.tech/";
        d.accentHex = 0x4FF8D2;
        d.symbolName = "cylinder";
        d.caveat = "Rows read in the open cycle. Turso publishes the plan's allowance on a separate endpoint, so this "
                   "is a count rather than a percentage.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const TursoStrategy>()};
        // Uses the shared key constant, so the setting is stored under the same name that
        // `organizationOverrideKey` gives to other code.
        d.settings = {
            SettingField{std::string(organizationOverrideKey),
                         "Organization",
                         "Organization slug or name",
                         "One organization to read, by its slug or name. Your personal organization when not set.",
                         false,
                         false,
                         {}}};
        return d;
    }();
    return built;
}

} // namespace tw
