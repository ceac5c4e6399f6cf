// The MailerSend provider: API requests left in the current quota period, the quota and its reset.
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
struct MailerSendDescriptor {
    static const ProviderDescriptor& descriptor();

    MailerSendDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "MailerSend";

    // The reading of a status-200 answer; throws ProviderError when the answer cannot be read.
    static BalanceReading parse(const HTTPResponse& response, const FetchContext& context);
};

} // namespace tw
