// The Square provider: a seller's completed payments net of refunds, per local day.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct SquareDescriptor {
    static const ProviderDescriptor& descriptor();

    SquareDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Square";
    // The four letters production access tokens start with.
    static constexpr std::string_view tokenPrefix = "EAAA";
    // The API version every request names.
    static constexpr std::string_view apiVersion = "2025-08-20";

    static const URL& paymentsURL();
};

} // namespace tw
