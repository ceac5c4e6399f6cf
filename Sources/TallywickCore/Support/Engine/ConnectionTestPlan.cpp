// The choice between diagnosis and probe, and the endpoint preview with the typed host.
#include "Support/Engine/ConnectionTestPlan.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/Engine/UsageCoordinator.hpp"

namespace tw::detail {

namespace {

// Puts the typed keys in and decides: nothing replaced, or the same settings as stored, diagnoses.
ConnectionTestPlan withKeys(ConnectionTestPlan plan, const AccountConfig& account, std::string_view secret,
                            std::string_view secondarySecret) {
    using Kind = ConnectionTestPlan::Kind;
    // An empty key leaves the plan's optional absent, which keeps it distinct from a typed one in
    // the check below.
    if (!secret.empty()) {
        plan.secret = std::string(secret);
    }
    if (!secondarySecret.empty()) {
        plan.secondarySecret = std::string(secondarySecret);
    }
    // Needs the typed host or settings already merged into plan.overrides by the caller. Retyping
    // the stored host with both keys empty gives equal maps and a diagnosis; one changed character
    // or one typed key gives a probe.
    const bool unchanged = !plan.secret && !plan.secondarySecret && plan.overrides == account.overrides;
    plan.kind = unchanged ? Kind::diagnose : Kind::probe;
    // run hands no overrides to a diagnosis, so the plan drops them; two diagnosis plans then
    // compare equal whatever the accounts store.
    if (unchanged) {
        plan.overrides.clear();
    }
    return plan;
}

} // namespace

std::optional<ConnectionTestPlan> ConnectionTestPlan::make(const AccountConfig& account,
                                                           const ProviderDescriptor* descriptor,
                                                           std::string_view secret, std::string_view secondarySecret,
                                                           std::string_view hostOverride) {
    if (!descriptor) {
        return std::nullopt;
    }
    ConnectionTestPlan plan;
    plan.overrides = account.overrides;
    // Without such a key the typed host is ignored, and only a typed key can lead to a probe.
    if (descriptor->hostFromOverrideKey) {
        plan.overrides[*descriptor->hostFromOverrideKey] = std::string(hostOverride);
    }
    return withKeys(std::move(plan), account, secret, secondarySecret);
}

std::optional<ConnectionTestPlan> ConnectionTestPlan::make(const AccountConfig& account,
                                                           const ProviderDescriptor* descriptor,
                                                           std::string_view secret, std::string_view secondarySecret,
                                                           const std::map<std::string, std::string>& settings) {
    if (!descriptor) {
        return std::nullopt;
    }
    ConnectionTestPlan plan;
    plan.overrides = account.overrides;
    // Changes the plan's own copy; the account's overrides stay as they were for the comparison in
    // withKeys.
    AccountSettings::apply(descriptor->settings, settings, plan.overrides);
    return withKeys(std::move(plan), account, secret, secondarySecret);
}

std::optional<FetchOutcome> ConnectionTestPlan::run(UsageCoordinator& coordinator, const UUID& accountID,
                                                    Date now) const {
    if (kind == Kind::diagnose) {
        // The user pressed the button, so the keychain may ask for access.
        return coordinator.diagnose(accountID, true, now);
    }
    // The overrides are the complete map, stored entries included, not just what the user changed.
    return coordinator.probe(accountID, secret, secondarySecret, overrides, now);
}

std::string ConnectionTestPlan::resolvedEndpoint(const EndpointDoc& endpoint, const ProviderDescriptor& descriptor,
                                                 std::string_view hostOverride) {
    // The typed host has no bearing on such a provider, so the documented text is shown as it is.
    if (!descriptor.hostFromOverrideKey) {
        return endpoint.display();
    }
    // The provider knows where its requests go on the typed address: port and folders too.
    if (descriptor.endpointAddress) {
        // When the provider has its own rule, that rule decides alone: no address from it means
        // the marked documented line, never the plain host swap further down.
        if (const std::optional<std::string> address = (*descriptor.endpointAddress)(endpoint.url, hostOverride)) {
            return endpoint.method + " " + *address;
        }
        return endpoint.method + " " + endpoint.url + std::string(unresolvedSuffix);
    }
    const std::optional<std::string> host = UsageFetcher::hostComponent(hostOverride);
    std::optional<URLComponents> components = URLComponents::make(endpoint.url);
    // Only the host is swapped; the other parts of the documented URL, such as its path, stay.
    // Both the typed host and the documented URL must have parsed for this.
    if (host && components) {
        components->host = *host;
        const std::optional<std::string> rebuilt = components->string();
        return endpoint.method + " " + rebuilt.value_or(endpoint.url);
    }
    return endpoint.method + " " + endpoint.url + std::string(unresolvedSuffix);
}

} // namespace tw::detail
