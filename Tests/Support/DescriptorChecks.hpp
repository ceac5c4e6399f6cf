// The checks every provider family's descriptor table makes the same way: one strategy with its id
// and name, the documented endpoints each with a purpose, and the documentation and dashboard links.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// Exactly one strategy, with this id and display name.
void expectOneStrategy(const ProviderDescriptor& descriptor, std::string_view id, std::string_view displayName);

// The endpoints as displayed, in order, and a purpose for each.
void expectEndpoints(const ProviderDescriptor& descriptor, const std::vector<std::string>& displays);

// The documentation page and the dashboard both https addresses.
void expectSecureLinks(const ProviderDescriptor& descriptor);

} // namespace tw::test
