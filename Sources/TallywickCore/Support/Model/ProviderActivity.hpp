// Live activity of a local tool: whether something runs now, when it last did, and how many
// sessions run at once.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tw {

struct ProviderActivity {
    bool isActive = false;
    std::optional<Date> lastActiveAt;
    int64_t concurrent = 0;
    // One line describing the activity, shown beside it.
    std::optional<std::string> detail;

    // "isActive" and "concurrent" are required.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static ProviderActivity decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const ProviderActivity&) const = default;
};

} // namespace tw
