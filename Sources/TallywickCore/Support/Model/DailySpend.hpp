// One calendar day of a spend summary's daily series.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tw {

struct DailySpend {
    // A moment on the day the entry stands for; day comparisons take the start of its day.
    Date day;
    double value = 0;
    int64_t tokens = 0;
    // The day's value of each metric, keyed by the metric's id.
    std::optional<std::map<std::string, double>> metrics;

    bool operator==(const DailySpend&) const = default;

    // `day` in the enclosing coder's date form; `metrics` written only when present.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static DailySpend decode(const JSONDecoder::KeyedContainer& c);
};

} // namespace tw
