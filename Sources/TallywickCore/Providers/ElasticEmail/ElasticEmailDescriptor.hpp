// The Elastic Email provider: e-mails sent, delivered and bounced over the spend window, as totals
// for the whole window.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct ElasticEmailDescriptor {
    static const ProviderDescriptor& descriptor();

    ElasticEmailDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Elastic Email";

    // The statistics of a time range, without its query.
    static const URL& statisticsURL();
};

} // namespace tw
