// A newer build offered by the update site: what to show and where the user can download it.
#pragma once

#include "Foundation/URL.hpp"

#include <cstdint>
#include <string>

namespace tw {

struct AvailableUpdate {
    std::string version;
    int64_t build = 0;
    // Absolute, https, on the update site's own host.
    URL downloadURL;

    bool operator==(const AvailableUpdate&) const = default;
};

} // namespace tw
