// The Simple Analytics descriptor, built once.
#include "Providers/SimpleAnalytics/SimpleAnalyticsDescriptor.hpp"

#include "Providers/SimpleAnalytics/SimpleAnalyticsStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the provider's description inside a function-local static, so the lambda runs on the
// first call and later calls return the same object. The service host constant feeds the help
// links, the endpoint, the allowed host and the dashboard address, so those move together when it
// changes, while the documentation link is spelled out in full. The strategy that does the
// fetching is created here too and lives as long as the descriptor.
const ProviderDescriptor& SimpleAnalyticsDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string site = "https://" + std::string(siteHost) + "/";
        const std::string keyPrefix = "sa_api_key_";
        ProviderDescriptor d;
        d.id = ProviderID::simpleAnalytics;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        // The order of the two fields matters: the strategy's fetch sends the required secret as
        // the API key and reads the secondary secret as the website.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"API key",
                            keyPrefix + "…",
                            "Account settings, API keys. It is what lets Tallywick read a private website.",
                            site + "account",
                            false,
                            {"Sign in to Simple Analytics and open Account settings.",
                             "In the API keys section, create a new key.",
                             "Copy the key, which starts with " + keyPrefix + "."}},
            CredentialField{"Website",
                            std::string(exampleHost),
                            "The website's hostname as it appears in Simple Analytics, or the address of its "
                            "dashboard page.",
                            site,
                            false,
                            {"Sign in to Simple Analytics and open the dashboard of the website you want.",
                             "Copy its hostname as listed, for example " + std::string(exampleHost) +
                                 ", or copy the dashboard page address."},
                            true},
            true);
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://docs.simpleanalytics.com/api/stats";
        d.docCheckedAt = "2026-09-28";
        // "{hostname}" is literal text here; statsURL builds the real address, so a change to its
        // path has to be repeated in this line.
        d.endpoints = {
            {"GET", site + "{hostname}.json", "daily unique visitors and page views for the window, one call"}};
        d.allowedHosts = {std::string(siteHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://dashboard." + std::string(siteHost) + "/";
        d.accentHex = 0xFF4F64;
        d.symbolName = "person.2.fill";
        d.caveat = "Visitors are counted per day, so someone who comes back on three days counts three times across "
                   "a longer window.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const SimpleAnalyticsStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
