// The Postmark provider: e-mails one server sent on each day of the spend window.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct PostmarkDescriptor {
    static const ProviderDescriptor& descriptor();

    PostmarkDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Postmark";

    // The outbound sent counts of a day range, without its query.
    static const URL& sendsURL();
};

} // namespace tw
