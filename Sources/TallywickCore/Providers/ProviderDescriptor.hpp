// The static description of one provider: name and unit, ledger side, how accounts authenticate,
// which hosts requests may reach, the polling floor, documentation and dashboard, and the ordered
// strategies that read it. Everything outside a provider's own code looks only at this.
#pragma once

#include "Providers/CredentialKind.hpp"
#include "Providers/EndpointDoc.hpp"
#include "Providers/LedgerSide.hpp"
#include "Providers/ProviderID.hpp"
#include "Providers/SettingField.hpp"
#include "Providers/SourceKind.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Providers/UsageUnit.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

// Fields in declaration order; built once per provider on first use and never changed, so it has
// no equality of its own. Copies share the (stateless) strategies.
struct ProviderDescriptor {
    // Given the primary credential being typed, a warning when it looks like the wrong kind of
    // credential. Must be safe to call from any thread and must not block.
    using CredentialComplaint = std::function<std::optional<std::string>(std::string_view)>;
    // Given one of `settings` and a value typed for it (not blank), what is wrong with it by the very
    // rule the provider's fetch reads it by; nothing for a value the fetch reads. Same thread rules.
    using SettingRule = std::function<std::optional<std::string>(const SettingField&, std::string_view)>;

    ProviderID id{};
    std::string displayName;
    UsageUnit unit{};
    CredentialKind credentialKind = CredentialKind::localProbe("");
    LedgerSide ledgerSide{};
    SourceKind source{};
    // The API documentation the integration follows, and the day it was last checked (yyyy-MM-dd).
    std::string docURL;
    std::string docCheckedAt;
    // The requests the integration makes, for display only.
    std::vector<EndpointDoc> endpoints;
    // Hosts requests may reach; the fetcher adds an account's own host (hostFromOverrideKey).
    std::vector<std::string> allowedHosts;
    // Seconds; no account of the provider is fetched more often (never more often than 120 s anyway).
    double minimumRefreshInterval = 0;
    std::optional<std::string> dashboardURL;
    // 0xRRGGBB.
    uint32_t accentHex = 0;
    std::string symbolName;
    // What the integration cannot read or how its figures should be taken.
    std::optional<std::string> caveat;
    std::optional<CredentialComplaint> credentialComplaint;
    // When set, the account's overrides hold the account's own host under this key (the setting
    // among `settings` that names a host), and the fetcher admits that host.
    std::optional<std::string> hostFromOverrideKey;
    // The provider is asked for exactly the chosen spend window, so its accounts are fetched again
    // whenever the window changes.
    bool reportsWindowAsRange = false;
    // Tried first to last.
    std::vector<std::shared_ptr<const UsageFetchStrategy>> strategies;
    // Every key of the account's overrides the strategies read, so the account forms can offer it.
    std::vector<SettingField> settings;
    // The provider's own rule for its typed settings, beyond the shape every setting has.
    std::optional<SettingRule> settingRule;
    // For a provider on the user's own server: the address a documented request (its URL) goes to for
    // the typed value of hostFromOverrideKey, port and folders as the fetch puts them in; nothing
    // while that value cannot be read. Without it only the host is put in.
    using EndpointAddress = std::function<std::optional<std::string>(std::string_view, std::string_view)>;
    std::optional<EndpointAddress> endpointAddress;
};

} // namespace tw
