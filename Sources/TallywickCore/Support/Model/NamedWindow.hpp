// One further quota window of a reading, beside the main one (a weekly window beside a session
// window, for example).
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Providers/UsageUnit.hpp"

#include <optional>
#include <string>

namespace tw {

struct NamedWindow {
    // Unique within one snapshot; views list the windows by it.
    std::string id;
    std::string title;
    double used = 0;
    std::optional<double> limit;
    UsageUnit unit = UsageUnit::credits;
    std::optional<Date> resetsAt;

    // Share of `limit` used, 0 to 100; absent unless the limit is greater than 0.
    std::optional<double> usedPercent() const;

    // "id", "title", "used" and "unit" are required.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static NamedWindow decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const NamedWindow&) const = default;
};

namespace detail {

// used / limit as a percentage clamped to 0...100; absent unless the limit is greater than 0
// (a NaN limit is not). Shared by snapshots and their windows.
std::optional<double> usedPercentOf(double used, std::optional<double> limit);

} // namespace detail

} // namespace tw
