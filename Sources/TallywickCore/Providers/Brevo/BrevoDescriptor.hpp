// The Brevo provider: e-mail sending credits left on the plan, with SMS credits as a pool of their own.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct BrevoDescriptor {
    static const ProviderDescriptor& descriptor();

    BrevoDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Brevo";

    // The account record.
    static const URL& accountURL();
};

} // namespace tw
