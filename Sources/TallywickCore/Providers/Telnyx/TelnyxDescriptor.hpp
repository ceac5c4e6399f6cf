// The Telnyx provider: the credit available to spend in the account's currency, with pending
// charges beside it.
// One row of the simple-balance family: the family's strategy sends the request, this row reads the
// answer.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/Shared/BalanceReading.hpp"

#include <string_view>

namespace tw {

struct FetchContext;

// `descriptor()` is built once, on first use, and never changes.
struct TelnyxDescriptor {
    static const ProviderDescriptor& descriptor();

    TelnyxDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Telnyx";

    // The reading of a status-200 answer; throws ProviderError when the answer cannot be read.
    static BalanceReading parse(const HTTPResponse& response, const FetchContext& context);
};

} // namespace tw
