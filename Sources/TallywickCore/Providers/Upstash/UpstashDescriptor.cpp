// The Upstash descriptor, built once.
#include "Providers/Upstash/UpstashDescriptor.hpp"

#include "Providers/Upstash/UpstashStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the description through which the fetcher and the user's screens know Upstash: its
// credentials, endpoints, admitted host, caveat and strategy. The two URL methods are the one
// source for the addresses, read both here and by the strategy when it sends requests. Each value
// is a local static, so it is made on first call and shared afterwards by reference. descriptor()
// calls the URL methods while it is being built, which works in any start-up order for that
// reason.
const URL& UpstashDescriptor::databasesURL() {
    static const URL url = *URL::make("https://api.upstash.com/v2/redis/databases");
    return url;
}

const URL& UpstashDescriptor::statsURL() {
    static const URL url = *URL::make("https://api.upstash.com/v2/redis/stats");
    return url;
}

const ProviderDescriptor& UpstashDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::upstash;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Management API key",
                            "Paste the Upstash API key",
                            "Upstash console, top right avatar, Account, Management API.\nCreate an API key. The key "
                            "is shown once.",
                            "https://console.upstash.com/account/api",
                            false,
                            {"In the Upstash console, open Account and select the Developer API tab.",
                             "Click Create API Key, name it, choose Read Only and an expiry, then click Submit.",
                             "Copy the key now: Upstash does not keep it."}},
            CredentialField{"Account email",
                            "you@example.com",
                            "The email you sign in to Upstash with. It is the username half of the Basic auth pair "
                            "the Management API expects.",
                            std::nullopt,
                            false,
                            {"Use the email address you sign in to the Upstash console with.",
                             "Open Account in the Upstash console to confirm which email the account uses."},
                            true},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://upstash.com/docs/devops/developer-api/introduction";
        d.docCheckedAt = "2026-09-18";
        // These lines are text to show, so "{id}" stays literal; the strategy builds the real
        // stats address itself, with the id as a path segment.
        d.endpoints = {
            {"GET", databasesURL().absoluteString(), "lists the databases this key can see"},
            {"GET", statsURL().absoluteString() + "/{id}",
             "daily billing in dollars, and the month to date total, per database"},
        };
        // One entry covers both endpoints because they share a host. Moving the stats URL to
        // another host would need that host added here.
        d.allowedHosts = {*databasesURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://console.upstash.com";
        d.accentHex = 0x00E9A3;
        d.symbolName = "cylinder.split.1x2";
        // The std::string wrapper is needed because + cannot join two literals. The number comes
        // from databaseLimit, so the text follows the loop bound in fetch.
        d.caveat = std::string("Redis databases only. Vector, Search and QStash are billed separately and are ") +
                   "not included here. At most " + std::to_string(databaseLimit) + " databases are read on a refresh.";
        d.reportsWindowAsRange = false;
        // With a single strategy there is nothing to fall back to: its failure is the outcome of
        // the fetch.
        d.strategies = {std::make_shared<const UpstashStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
