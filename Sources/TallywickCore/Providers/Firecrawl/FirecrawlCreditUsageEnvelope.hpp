// What Firecrawl reports about a team's credits, decoded strictly, and the snapshot it makes.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <optional>
#include <string>

namespace tw {

struct FirecrawlCreditUsageEnvelope {
    struct Payload {
        double remainingCredits = 0;                   // "remainingCredits"
        std::optional<double> planCredits;             // "planCredits"
        std::optional<std::string> billingPeriodStart; // "billingPeriodStart", not used
        std::optional<std::string> billingPeriodEnd;   // "billingPeriodEnd"

        static Payload decode(const JSONDecoder::KeyedContainer& c);

        // Used against the plan; coupon and pay-as-you-go credits above the plan raise the limit
        // to what is left, so used never drops below 0. Without plan credits: used 0, no limit.
        UsageSnapshot snapshot(const UUID& accountID, std::string sourceLabel, Date fetchedAt) const;

        bool operator==(const Payload&) const = default;
    };

    std::optional<bool> success; // "success", not used
    std::optional<Payload> data; // "data"

    static FirecrawlCreditUsageEnvelope decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const FirecrawlCreditUsageEnvelope&) const = default;
};

} // namespace tw
