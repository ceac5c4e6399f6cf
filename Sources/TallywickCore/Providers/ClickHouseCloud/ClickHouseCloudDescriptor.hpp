// The ClickHouse Cloud provider: one organisation's usage cost in ClickHouse Credits over the spend
// window (at most 31 days), per local day, with the most expensive service.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <cstdint>
#include <string_view>

namespace tw {

struct ClickHouseCloudDescriptor {
    static const ProviderDescriptor& descriptor();

    ClickHouseCloudDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "ClickHouse Cloud";
    // The account override that pins the organisation by name or id.
    static constexpr std::string_view organizationOverrideKey = "organization";
    // The longest window the usage cost report answers for.
    static constexpr int64_t maximumWindowDays = 31;

    // The organisation list; an organisation's report is this path, its id as one segment, and
    // "usageCost".
    static const URL& organizationsURL();
};

} // namespace tw
