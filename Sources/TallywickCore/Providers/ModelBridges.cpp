// Members of model types that take a provider-framework type. They live here, in the layer that knows
// both, so that the usage data model never includes the framework built on top of it.
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/Model/ProviderDescriptorSummary.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {

ProviderDescriptorSummary::ProviderDescriptorSummary(const ProviderDescriptor& descriptor)
    : ProviderDescriptorSummary(descriptor.id, descriptor.displayName, descriptor.unit, descriptor.ledgerSide,
                                descriptor.accentHex, descriptor.symbolName, descriptor.dashboardURL, descriptor.source,
                                descriptor.caveat) {}

UsageSnapshot DomainRecord::snapshot(std::span<const DomainRecord> records, const FetchContext& context,
                                     ProviderID providerID, std::string source,
                                     std::optional<std::string> organization) {
    return snapshot(records, context.accountID, context.now, providerID, std::move(source), std::move(organization));
}

} // namespace tw
