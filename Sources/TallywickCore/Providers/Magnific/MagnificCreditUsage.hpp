// The answer of Magnific's team credit usage query: buckets of one day each, holding what each tool
// consumed. Read strictly: every member may be absent or null, but one of the wrong JSON type (a
// fraction where a whole number belongs, a number where text belongs) makes the answer unreadable.
#pragma once

#include "Foundation/JSONDecoder.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct MagnificCreditUsage {
    struct Consumption {
        std::optional<std::string> tool;    // "tool"
        std::optional<int64_t> userUses;    // "user_uses"; read, never used
        std::optional<int64_t> userCredits; // "user_credits"

        static Consumption decode(const JSONDecoder::KeyedContainer& c);
        bool operator==(const Consumption&) const = default;
    };

    struct Bucket {
        std::optional<std::string> date;                      // "date"
        std::optional<std::vector<Consumption>> consumptions; // "consumptions"

        static Bucket decode(const JSONDecoder::KeyedContainer& c);
        bool operator==(const Bucket&) const = default;
    };

    std::optional<std::vector<Bucket>> data; // "data"

    static MagnificCreditUsage decode(const JSONDecoder::KeyedContainer& c);
    bool operator==(const MagnificCreditUsage&) const = default;
};

} // namespace tw
