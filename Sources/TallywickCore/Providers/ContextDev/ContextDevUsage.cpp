// Decoding context.dev's usage record and turning it into a snapshot.
#include "Providers/ContextDev/ContextDevUsage.hpp"

#include "Support/Model/ISO8601.hpp"

#include <utility>

namespace tw {

// Decodes the usage record and maps it onto the common snapshot. The remaining credits are
// required, while the period and the next refill may be missing; a period that is present must
// carry its used credits. `snapshot` then derives the plan's amount, which the record does not
// hold as a figure of its own.
ContextDevUsage::Period ContextDevUsage::Period::decode(const JSONDecoder::KeyedContainer& c) {
    return Period{c.decode<double>("credits_used")};
}

ContextDevUsage::Refill ContextDevUsage::Refill::decode(const JSONDecoder::KeyedContainer& c) {
    return Refill{c.decodeIfPresent<std::string>("at")};
}

ContextDevUsage ContextDevUsage::decode(const JSONDecoder::KeyedContainer& c) {
    ContextDevUsage usage;
    usage.creditsRemaining = c.decode<double>("credits_remaining");
    usage.period = c.decodeIfPresent<Period>("period");
    usage.nextRefill = c.decodeIfPresent<Refill>("next_refill");
    return usage;
}

UsageSnapshot ContextDevUsage::snapshot(const UUID& accountID, std::string sourceLabel, Date fetchedAt) const {
    UsageSnapshot snapshot;
    snapshot.accountID = accountID;
    snapshot.providerID = ProviderID::contextDev;
    // With 300 credits used and 700 remaining, the limit is 1000.
    if (period) {
        snapshot.used = period->creditsUsed;
        snapshot.limit = creditsRemaining + period->creditsUsed;
    } else {
        // The plan's amount cannot be worked out without the used credits, so `limit` is not set.
        snapshot.used = 0;
    }
    snapshot.remaining = creditsRemaining;
    snapshot.unit = UsageUnit::credits;
    snapshot.resetsAt = nextRefill ? ISO8601::parse(nextRefill->at) : std::nullopt;
    snapshot.fetchedAt = fetchedAt;
    snapshot.sourceLabel = std::move(sourceLabel);
    return snapshot;
}

} // namespace tw
