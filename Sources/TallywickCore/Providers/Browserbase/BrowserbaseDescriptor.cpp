// The Browserbase descriptor, built once, and the addresses of its two requests.
#include "Providers/Browserbase/BrowserbaseDescriptor.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Browserbase/BrowserbaseStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

namespace {

// What the service's API keys begin with.
constexpr std::string_view keyPrefix = "bb_live_";

} // namespace

// Parsed once, on the first call, and kept as an optional, so a caller has to check it before use.
// The host is spelled out here and has to agree with apiHost, which usageURL and the allowed hosts
// use.
const std::optional<URL>& BrowserbaseDescriptor::projectsURL() {
    static const std::optional<URL> url = URL::make("https://api.browserbase.com/v1/projects");
    return url;
}

// Builds /v1/projects/<id>/usage, or gives nothing when the id cannot stand as a path segment
// exactly as written.
std::optional<URL> BrowserbaseDescriptor::usageURL(std::string_view projectID) {
    // An id that encoding would alter is refused, not encoded: "my project" would turn into
    // "my%20project", so it gives no address. Letters, digits and the marks "-", ".", "_" and "~"
    // pass unchanged.
    if (detail::percentEncodedUnreserved(projectID) != projectID) {
        return std::nullopt;
    }
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    components.setPath("/v1/projects");
    // An empty id, "." and ".." pass the comparison above, since encoding leaves them as they are,
    // so the result of the append still has to be checked. The id must go in before "usage",
    // because each call adds the next level.
    if (!components.appendPathSegment(projectID) || !components.appendPathSegment("usage")) {
        return std::nullopt;
    }
    return components.url();
}

const ProviderDescriptor& BrowserbaseDescriptor::descriptor() {
    // The lambda fills the fields in turn before the object becomes const, and it runs only on the
    // first call.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::browserbase;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::credits;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            std::string(keyPrefix) + "…",
            "Reads project usage. A key with several projects needs the project override.",
            "https://www.browserbase.com/settings",
            false,
            {"Sign in to Browserbase and open the project.", "Open Settings, where the API key is listed.",
             "Copy the API key. Note the Project ID too if the key covers several projects."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.browserbase.com/reference/api/get-project-usage";
        d.docCheckedAt = "2026-09-16";
        // Descriptive entries, with {project} as a placeholder. The requested addresses come from
        // projectsURL and usageURL, so a path change has to be made there as well.
        d.endpoints = {
            {"GET", "https://api.browserbase.com/v1/projects", "find which project this key can see"},
            {"GET", "https://api.browserbase.com/v1/projects/{project}/usage", "browser minutes and proxy bytes used"},
        };
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 600;
        d.dashboardURL = "https://www.browserbase.com/settings/usage";
        d.accentHex = 0xF68B1F;
        d.symbolName = "macwindow.badge.plus";
        d.caveat = "Reports usage, not a balance. A key that sees several projects needs its project set in Advanced.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const BrowserbaseStrategy>()};
        // The id becomes a folder of the request's address.
        d.settingRule = &AccountSettings::segmentComplaint;
        // The key comes from the shared constant, so the setting is stored and looked up under one
        // spelling; changing its value would orphan overrides already saved under the old one.
        d.settings = {SettingField{std::string(projectOverrideKey),
                                   "Project ID",
                                   "Paste the project ID",
                                   "The project to read when the key sees several. Browserbase, Settings, Project ID.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
