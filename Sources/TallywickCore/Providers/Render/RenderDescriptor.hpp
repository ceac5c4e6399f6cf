// The Render provider: outbound bandwidth of the account's services over the spend window, summed
// per local day.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <cstddef>
#include <string_view>

namespace tw {

struct RenderDescriptor {
    static const ProviderDescriptor& descriptor();

    RenderDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Render";
    // Services listed, and asked for, per fetch; the caveat quotes the same number.
    static constexpr std::size_t serviceLimit = 25;
    // The form the service's keys start with.
    static constexpr std::string_view keyPrefix = "rnd_";

    static const URL& servicesURL();
    static const URL& bandwidthURL();
};

} // namespace tw
