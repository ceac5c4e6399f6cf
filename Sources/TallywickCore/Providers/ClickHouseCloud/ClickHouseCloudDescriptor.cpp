// The ClickHouse Cloud descriptor, built once.
#include "Providers/ClickHouseCloud/ClickHouseCloudDescriptor.hpp"

#include "Providers/ClickHouseCloud/ClickHouseCloudStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the provider as data: how to ask for its credentials, which addresses it reads, what
// can be set, and the strategy that does the reading. Both functions build their value on first
// call, thread-safely, and then hand out the same reference. The organisation URL is the shared
// root: the endpoint rows and the allowed host are derived from it here, and the strategy builds
// its requests on it, so a change of address belongs there.
const URL& ClickHouseCloudDescriptor::organizationsURL() {
    // The result is dereferenced without a check, so the literal must remain a URL that parses.
    static const URL url = *URL::make("https://api.clickhouse.cloud/v1/organizations");
    return url;
}

const ProviderDescriptor& ClickHouseCloudDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string console = "https://console.clickhouse.cloud";
        ProviderDescriptor d;
        d.id = ProviderID::clickhouseCloud;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::credits;
        // Two fields are needed because the strategy joins key ID and secret into one HTTP Basic
        // header and refuses to send anything without both.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Key ID",
                            "Paste the key ID",
                            "ClickHouse Cloud console, organization Settings, API keys. The key needs the "
                            "organization view role to read billing.",
                            console,
                            false,
                            {"In the ClickHouse Cloud console, open API Keys in the left menu.",
                             "Click New API Key, name it and set an expiration.",
                             "Assign a read-only organization role that can view billing.",
                             "Click Generate API Key and copy the Key ID."}},
            CredentialField{"Key secret",
                            "Paste the key secret",
                            "Shown once when the key is created. Sent as HTTP Basic with the key ID.",
                            console,
                            false,
                            {"Copy the Key Secret from the same confirmation screen as the Key ID.",
                             "Store it now: it is not shown again."}},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://clickhouse.com/docs/cloud/manage/api/swagger";
        d.docCheckedAt = "2026-09-18";
        // These rows mirror the two requests the strategy makes, in order, and need updating
        // together with it.
        d.endpoints = {
            {"GET", organizationsURL().absoluteString(), "finds the organization when none is pinned"},
            {"GET", organizationsURL().absoluteString() + "/{id}/usageCost",
             "daily usage cost per service over the window, and the grand total"},
        };
        // Taken from the request URL itself, so the list cannot name a different host from the one
        // being called.
        d.allowedHosts = {*organizationsURL().host()};
        d.minimumRefreshInterval = 1800;
        d.dashboardURL = console;
        d.accentHex = 0xFAFF69;
        d.symbolName = "tablecells";
        // The 31 in this text is written by hand; the clamp itself uses maximumWindowDays, so the
        // two must change together.
        d.caveat = "ClickHouse Credits, not dollars: a CHC converts at the rate in your contract. The API caps a query "
                   "at 31 days, so a longer window is clamped to that.";
        d.reportsWindowAsRange = true;
        d.strategies = {std::make_shared<const ClickHouseCloudStrategy>()};
        // Stored under the same key constant that fetch looks up in the account's overrides. A
        // blank value there acts like no value, and the first organisation is read.
        d.settings = {SettingField{std::string(organizationOverrideKey),
                                   "Organization",
                                   "Organization name or id",
                                   "One organization to read, by its name or id. The first organization when not set.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
