/*
 * Builds the summary from a full provider descriptor by passing nine of its fields to another
 * constructor of the same type, which does the actual initialising.
 */
#include "Support/ProviderDescriptorSummary.hpp"

#include "Providers/ProviderDescriptor.hpp"

namespace tw {

ProviderDescriptorSummary::ProviderDescriptorSummary(const ProviderDescriptor& descriptor)
    : ProviderDescriptorSummary(descriptor.id, descriptor.displayName, descriptor.unit, descriptor.ledgerSide,
                                descriptor.accentHex, descriptor.symbolName, descriptor.dashboardURL, descriptor.source,
                                descriptor.caveat) {}

} // namespace tw
