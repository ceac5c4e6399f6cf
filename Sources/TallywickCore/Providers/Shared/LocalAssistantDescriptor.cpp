// The common fields of the local coding-assistant descriptors.
#include "Providers/Shared/LocalAssistantDescriptor.hpp"

#include <utility>

namespace tw::detail {

// Starts from a default descriptor, fills in the values the local assistants have in common and
// returns it by value, so each caller completes a descriptor of its own.
ProviderDescriptor localAssistantDescriptor(ProviderID id, std::string displayName, std::string probeText,
                                            const URL& usageURL) {
    ProviderDescriptor d;
    d.id = id;
    d.displayName = std::move(displayName);
    d.unit = UsageUnit::percent;
    d.credentialKind = CredentialKind::localProbe(std::move(probeText));
    d.ledgerSide = LedgerSide::cost;
    d.source = SourceKind::localFile;
    // `usageURL` must have a host, since its value is read directly and becomes the sole allowed
    // host.
    d.allowedHosts = {*usageURL.host()};
    d.minimumRefreshInterval = 600;
    d.reportsWindowAsRange = false;
    return d;
}

} // namespace tw::detail
