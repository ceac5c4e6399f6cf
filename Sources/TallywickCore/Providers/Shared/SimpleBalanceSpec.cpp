// From a simple-balance spec to its provider descriptor.
#include "Providers/Shared/SimpleBalanceSpec.hpp"

#include "Providers/Shared/SimpleBalanceStrategy.hpp"

#include <memory>
#include <utility>

namespace tw {

// Gathers a provider's row into a spec with make, then lays that row out as a ProviderDescriptor
// with descriptor. The request builder and parser get no descriptor field of their own: they reach
// it inside the strategy, which is constructed from the whole spec. Neither function here calls
// them. descriptor leaves the spec unchanged and makes a new strategy on each call.
SimpleBalanceSpec SimpleBalanceSpec::make(ProviderID id, std::string name, UsageUnit unit, CredentialField field,
                                          std::string docURL, std::string docCheckedAt, std::string endpointDisplayURL,
                                          std::string endpointPurpose, std::vector<std::string> allowedHosts,
                                          uint32_t accentHex, std::string symbolName,
                                          std::optional<std::string> dashboardURL, std::optional<std::string> caveat,
                                          double minimumRefresh, SourceKind source, Request request, Parse parse) {
    SimpleBalanceSpec spec;
    spec.id = id;
    // The by-value parameters are moved from here on, so none of them may be read again after its
    // assignment.
    spec.name = std::move(name);
    spec.unit = unit;
    spec.request = std::move(request);
    spec.parse = std::move(parse);
    spec.field = std::move(field);
    spec.docURL = std::move(docURL);
    spec.docCheckedAt = std::move(docCheckedAt);
    spec.endpointDisplayURL = std::move(endpointDisplayURL);
    spec.endpointPurpose = std::move(endpointPurpose);
    spec.allowedHosts = std::move(allowedHosts);
    spec.accentHex = accentHex;
    spec.symbolName = std::move(symbolName);
    spec.dashboardURL = std::move(dashboardURL);
    spec.caveat = std::move(caveat);
    spec.minimumRefresh = minimumRefresh;
    spec.source = source;
    return spec;
}

ProviderDescriptor SimpleBalanceSpec::descriptor() const {
    ProviderDescriptor descriptor;
    descriptor.id = id;
    descriptor.displayName = name;
    descriptor.unit = unit;
    descriptor.credentialKind = CredentialKind::apiKey(field);
    descriptor.ledgerSide = LedgerSide::cost;
    descriptor.source = source;
    descriptor.docURL = docURL;
    descriptor.docCheckedAt = docCheckedAt;
    // This endpoint text and the URL that `request` builds are set separately, so changing one
    // does not change the other.
    descriptor.endpoints = {EndpointDoc{"GET", endpointDisplayURL, endpointPurpose}};
    descriptor.allowedHosts = allowedHosts;
    descriptor.minimumRefreshInterval = minimumRefresh;
    descriptor.dashboardURL = dashboardURL;
    descriptor.accentHex = accentHex;
    descriptor.symbolName = symbolName;
    descriptor.caveat = caveat;
    descriptor.credentialComplaint = std::nullopt;
    descriptor.hostFromOverrideKey = std::nullopt;
    descriptor.reportsWindowAsRange = false;
    // The strategy is const, so holders sharing it through the pointer cannot alter it, which
    // suits functions that may run on any thread.
    descriptor.strategies = {std::make_shared<const SimpleBalanceStrategy>(*this)};
    return descriptor;
}

} // namespace tw
