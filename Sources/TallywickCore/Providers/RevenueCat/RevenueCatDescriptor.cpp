// The RevenueCat descriptor, built once.
#include "Providers/RevenueCat/RevenueCatDescriptor.hpp"
#include "Providers/AccountSettings.hpp"

#include "Providers/RevenueCat/RevenueCatStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the record that describes RevenueCat to the rest of the program: the credential form, the
// endpoints, the allowed host, the optional project setting and the strategy that does the
// fetching. A lambda fills it on the first call and a function-local static keeps it, so later
// calls return the same object. The host and the key prefix come from the header's constants,
// which the strategy shares for the host. The strategy also hands this descriptor to
// AccountSettings when it looks up a pinned project.
const ProviderDescriptor& RevenueCatDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string api = "https://" + std::string(apiHost);
        const std::string dashboard = "https://app.revenuecat.com";
        // Kept without the ellipsis, which is added at the two places that show the prefix to the
        // user.
        const std::string prefix(secretKeyPrefix);
        ProviderDescriptor d;
        d.id = ProviderID::revenuecat;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "V2 secret API key",
            prefix + "…",
            "Needs the charts_metrics:overview:read permission. A v1 key will not work. With several projects, set "
            "the project id in Advanced.",
            dashboard,
            false,
            {"In the RevenueCat dashboard, open your project's settings, then API keys.",
             "Click + New secret API key, give it a name and select V2 as the version.",
             "Grant only the charts_metrics:overview:read permission, read only.",
             "Click Generate and copy the " + prefix + "… key."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://www.revenuecat.com/docs/api-v2#tag/Charts-and-Metrics";
        d.docCheckedAt = "2026-09-16";
        // The braces are plain text for the reader. RevenueCatStrategy builds the addresses it
        // sends on its own, so a changed path has to be changed in both places.
        d.endpoints = {
            {"GET", api + "/v2/projects", "finds the project when no project id is pinned"},
            {"GET", api + "/v2/projects/{project_id}/metrics/revenue", "proceeds for the last 30 days, and for today"},
            {"GET", api + "/v2/projects/{project_id}/metrics/overview",
             "MRR, active subscriptions and trials, new customers and active users"},
        };
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = dashboard;
        d.accentHex = 0xF2545B;
        d.symbolName = "cat";
        d.caveat = "Proceeds, so after tax and the store's commission. Today's figure is partial until the day "
                   "closes.";
        d.credentialComplaint = std::nullopt;
        d.hostFromOverrideKey = std::nullopt;
        d.reportsWindowAsRange = true;
        d.strategies = {std::make_shared<const RevenueCatStrategy>()};
        // The id becomes a folder of the request's address.
        d.settingRule = &AccountSettings::segmentComplaint;
        // The key has to be projectOverrideKey, because resolveProject looks the pinned id up
        // under that same constant.
        d.settings = {SettingField{std::string(projectOverrideKey),
                                   "Project ID",
                                   "Project ID from the dashboard",
                                   "The project to read when the key sees several. The first project when not set.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
