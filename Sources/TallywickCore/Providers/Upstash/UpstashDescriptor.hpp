// The Upstash provider: the daily billing of the account's Redis databases in dollars, with
// today's spend as the account's figure and the month-to-date total in the source line.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <cstddef>
#include <string_view>

namespace tw {

struct UpstashDescriptor {
    static const ProviderDescriptor& descriptor();

    UpstashDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Upstash";
    // Databases whose billing is read per fetch, one request each; the caveat quotes the same number.
    static constexpr std::size_t databaseLimit = 10;

    static const URL& databasesURL();
    // The stats of one database are this path followed by the database id as one segment.
    static const URL& statsURL();
};

} // namespace tw
