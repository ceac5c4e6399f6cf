// The Neon descriptor, built once, and the addresses of its two requests.
#include "Providers/Neon/NeonDescriptor.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Neon/NeonStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the addresses for Neon's two requests and the descriptor that presents the provider to
// the rest of the program. The fixed list address and the descriptor live in function-local
// statics, so each is made on the first call and the returned references stay valid afterwards.
// The address of a single project depends on an id and is made afresh each time. The descriptor
// holds the strategy, and that strategy's fetch calls back for both addresses.
const std::optional<URL>& NeonDescriptor::projectsURL() {
    static const std::optional<URL> url = URL::make("https://console.neon.tech/api/v2/projects");
    return url;
}

std::optional<URL> NeonDescriptor::projectURL(std::string_view projectID) {
    // The base path has to be set before the id is added, because the segment is appended to
    // whatever path is already there.
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    components.setPath("/api/v2/projects");
    // One segment whatever the id holds, so a listed id can never add, drop or climb a level.
    if (!components.appendPathSegment(projectID)) {
        // NeonStrategy::fetch turns this absent result into a parseFailed error that names the id.
        return std::nullopt;
    }
    return components.url();
}

const ProviderDescriptor& NeonDescriptor::descriptor() {
    // The lambda runs once, even when several threads make the first call together, since the
    // language makes the others wait for a local static to be ready.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::neon;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::percent;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "Paste the Neon API key",
            "Neon console, Account settings, API keys. A personal or organization key both work; a project scoped "
            "key sees only its own project.",
            "https://console.neon.tech/app/settings/api-keys",
            false,
            {"In the Neon console, open the profile menu and choose Settings, then API keys.",
             "For an organization key, switch to it first: only organization admins can create one.",
             "Click Create new, name the key and confirm.", "Copy the secret now: Neon shows it only once."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://api-docs.neon.tech/reference/getproject";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"GET", "https://console.neon.tech/api/v2/projects", "finds the project when none is pinned"},
            {"GET", "https://console.neon.tech/api/v2/projects/{project_id}",
             "compute seconds used this period, the quota, and when it resets"},
        };
        // This and projectURL share the apiHost constant, while projectsURL and the endpoint texts
        // spell the host out, so a change of host has to touch them all.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://console.neon.tech/app/projects";
        d.accentHex = 0x00E599;
        d.symbolName = "bolt.horizontal.circle";
        d.caveat = "One project's compute time. A quota of zero means Neon is not capping the project, which is the "
                   "usual case on a paid plan.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const NeonStrategy>()};
        // The key is the one NeonStrategy::projectID looks up in the account's overrides, so both
        // use the same constant.
        d.settings = {SettingField{std::string(projectOverrideKey),
                                   "Project",
                                   "Paste the project ID",
                                   "One project to read, by its id or name. The first project when not set.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
