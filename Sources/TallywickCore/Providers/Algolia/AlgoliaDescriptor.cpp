// The Algolia descriptor, built once.
#include "Providers/Algolia/AlgoliaDescriptor.hpp"

#include "Providers/Algolia/AlgoliaStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the provider in one object that is built on first use and shared from then on. The
// usage URL is the single source of the host: the documented endpoint and the allowed hosts are
// both derived from it, and the strategy adds its query to the same URL. Both statics are local to
// their functions, so C++ initialises each once even when threads race to the first call.
const URL& AlgoliaDescriptor::usageURL() {
    static const URL url = *URL::make("https://usage.algolia.com/1/usage/"
                                      "total_search_requests,querysuggestions_total_search_requests,records");
    return url;
}

const ProviderDescriptor& AlgoliaDescriptor::descriptor() {
    // The lambda fills the fields one by one and still leaves the finished object const.
    static const ProviderDescriptor built = [] {
        const std::string keysPage = "https://dashboard.algolia.com/account/api-keys/all";
        ProviderDescriptor d;
        d.id = ProviderID::algolia;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        // Both halves are needed: the strategy sends each in its own header and throws before any
        // request if one is missing.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"API key",
                            "Paste the Algolia API key",
                            // The usage statistics answer only the Usage API key (or a key with the
                            // usage ACL), and only on a Premium or Enterprise plan; an analytics key
                            // is refused.
                            "Dashboard, Settings, API Keys: the Usage API key, or a key\n"
                            "with the usage ACL. Usage data needs a Premium or Enterprise plan.",
                            keysPage,
                            false,
                            {"Open Settings, API Keys, then the All API Keys tab.", "Click New API Key.",
                             "Under ACL, tick analytics and usage, then create the key.",
                             "Copy the new key from the list."}},
            CredentialField{"Application ID",
                            "Paste the Application ID",
                            "On the same page. Not a secret, but it names the application.",
                            keysPage,
                            false,
                            {"Open Settings, API Keys.", "Copy the Application ID shown alongside the keys."},
                            true},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://www.algolia.com/doc/rest-api/usage/";
        d.docCheckedAt = "2026-09-18";
        // The path here is descriptive text; the request itself is built from usageURL, so a
        // change to the statistics is made there.
        d.endpoints = {{"GET", "https://" + *usageURL().host() + "/1/usage/{statistics}",
                        "search requests per day over the window, and the current record count"}};
        d.allowedHosts = {*usageURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://dashboard.algolia.com/account/usage";
        d.accentHex = 0x003DFF;
        d.symbolName = "magnifyingglass.circle";
        // The subtraction described here is done in AlgoliaStrategy::usage, so keep the wording
        // and that calculation in step.
        d.caveat = "Billed search requests, which is total_search_requests less the Query Suggestions share. Algolia "
                   "publishes no plan allowance here, so this is a count.";
        d.reportsWindowAsRange = true;
        // One strategy object serves every fetch through this descriptor, so it must hold no state
        // of a single account.
        d.strategies = {std::make_shared<const AlgoliaStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
