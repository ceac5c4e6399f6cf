// The Kit descriptor, built once.
#include "Providers/Kit/KitDescriptor.hpp"

#include "Providers/Kit/KitStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the Kit provider to the rest of the program: how its key is asked for, which host it
// may reach, how its figures are labelled and which strategy fetches them. The growth statistics
// URL is held here once and shared by the descriptor's endpoint and host entries and by the
// strategy, which adds the day range to its own copy.
const URL& KitDescriptor::growthStatsURL() {
    static const URL url = *URL::make("https://api.kit.com/v4/account/growth_stats");
    return url;
}

const ProviderDescriptor& KitDescriptor::descriptor() {
    // The lambda runs once, on the first call, and fills the fields before the constant is set;
    // later calls return the same object.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::kit;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::contacts;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "Paste the Kit API key",
            "Kit, Settings, Developer, API keys. The V4 key goes in the\n"
            "X-Kit-Api-Key header; a V3 secret is a different value and is\n"
            "refused.",
            "https://app.kit.com/account_settings/developer_settings",
            false,
            {"Open Settings, then the Developer tab in Kit.", "Click Add a new key and give it an internal name.",
             "Copy the V4 key now: it cannot be viewed again."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://developers.kit.com/api-reference/accounts/get-growth-stats";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"GET", growthStatsURL().absoluteString(), "subscribers, plus what joined and cancelled over the window"}};
        // Taken from the request URL itself, so the allowed host follows when that URL changes.
        // The dereference needs the URL to have a host.
        d.allowedHosts = {*growthStatsURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.kit.com";
        d.accentHex = 0xFB6970;
        d.symbolName = "person.crop.circle.badge.plus";
        d.caveat = "Kit reports these in the account's sending time zone, not UTC, so a day near a boundary can "
                   "differ from the dashboard by a few hours.";
        d.reportsWindowAsRange = true;
        // The strategy is held as const and shared, so it must keep no state between fetches.
        d.strategies = {std::make_shared<const KitStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
