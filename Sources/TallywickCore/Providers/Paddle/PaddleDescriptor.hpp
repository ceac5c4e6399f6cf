// The Paddle provider: a seller's earnings from completed transactions, live or sandbox account.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct PaddleDescriptor {
    static const ProviderDescriptor& descriptor();

    PaddleDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Paddle";
    // The account override whose value "sandbox" reads the sandbox account.
    static constexpr std::string_view modeOverrideKey = "mode";
    // The form live keys start with.
    static constexpr std::string_view keyPrefix = "pdl_live_";

    static constexpr std::string_view liveHost = "api.paddle.com";
    static constexpr std::string_view sandboxHost = "sandbox-api.paddle.com";
};

} // namespace tw
