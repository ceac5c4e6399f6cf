// What context.dev reports about an organisation's credits, decoded strictly, and the snapshot it
// makes.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <optional>
#include <string>

namespace tw {

struct ContextDevUsage {
    struct Period {
        double creditsUsed = 0; // "credits_used"

        static Period decode(const JSONDecoder::KeyedContainer& c);
        bool operator==(const Period&) const = default;
    };

    struct Refill {
        std::optional<std::string> at; // "at"

        static Refill decode(const JSONDecoder::KeyedContainer& c);
        bool operator==(const Refill&) const = default;
    };

    double creditsRemaining = 0;      // "credits_remaining"
    std::optional<Period> period;     // "period"
    std::optional<Refill> nextRefill; // "next_refill"

    static ContextDevUsage decode(const JSONDecoder::KeyedContainer& c);

    // Used this period against the plan's amount (used plus remaining) when a period is reported,
    // else used 0 without a limit; remaining always as reported; resets at the next refill when
    // that reads as a date.
    UsageSnapshot snapshot(const UUID& accountID, std::string sourceLabel, Date fetchedAt) const;

    bool operator==(const ContextDevUsage&) const = default;
};

} // namespace tw
