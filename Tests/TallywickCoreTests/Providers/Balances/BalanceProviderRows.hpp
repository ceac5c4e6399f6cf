// The credit and quota providers as the shared tests see them: where each sends its one request,
// how the key travels, and the recorded answer it reads.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <ostream>
#include <string_view>
#include <vector>

namespace tw::test {

struct BalanceProviderRow {
    const char* stem;
    const ProviderDescriptor& (*descriptor)();
    // The provider name of every error.
    std::string_view name;
    // Under Fixtures/Providers/<stem>.
    const char* fixture;
    // The request's address without its query.
    const char* address;
    // The header carrying the key ("Authorization" for a bearer token), or null.
    const char* keyHeader;
    // The query item carrying the key, or null.
    const char* queryItem;
    // Decoded as a typed record rather than read leniently.
    bool typed = false;
};

const std::vector<BalanceProviderRow>& balanceProviderRows();

// Names the row in test output.
void PrintTo(const BalanceProviderRow& row, std::ostream* out);

} // namespace tw::test
