// What the descriptors of the local coding assistants share: plan windows in percent, read from
// the assistant's usage service with the token its own program keeps on this machine (so there is
// nothing to paste), counted as money out, from one service host, polled at most every ten minutes.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string>

namespace tw::detail {

// A descriptor with those fields set; `probeText` says what the local probe reads. The caller adds
// the documentation, endpoints, dashboard, look, caveat and strategies.
ProviderDescriptor localAssistantDescriptor(ProviderID id, std::string displayName, std::string probeText,
                                            const URL& usageURL);

} // namespace tw::detail
