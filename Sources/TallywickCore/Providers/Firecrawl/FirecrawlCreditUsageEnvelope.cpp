// Decoding Firecrawl's credit-usage envelope and turning its payload into a snapshot.
#include "Providers/Firecrawl/FirecrawlCreditUsageEnvelope.hpp"

#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <utility>

namespace tw {

// Decodes the credit-usage reply and turns its payload into a snapshot. The envelope's decode
// reads the payload through its own decode, where only the remaining credits are required;
// snapshot is then called on that payload. Whether plan credits were sent decides if the snapshot
// gets a limit.
FirecrawlCreditUsageEnvelope::Payload
FirecrawlCreditUsageEnvelope::Payload::decode(const JSONDecoder::KeyedContainer& c) {
    Payload payload;
    payload.remainingCredits = c.decode<double>("remainingCredits");
    payload.planCredits = c.decodeIfPresent<double>("planCredits");
    payload.billingPeriodStart = c.decodeIfPresent<std::string>("billingPeriodStart");
    payload.billingPeriodEnd = c.decodeIfPresent<std::string>("billingPeriodEnd");
    return payload;
}

FirecrawlCreditUsageEnvelope FirecrawlCreditUsageEnvelope::decode(const JSONDecoder::KeyedContainer& c) {
    FirecrawlCreditUsageEnvelope envelope;
    envelope.success = c.decodeIfPresent<bool>("success");
    // A reply without "data" still decodes, so callers must check for a payload before asking for
    // a snapshot.
    envelope.data = c.decodeIfPresent<Payload>("data");
    return envelope;
}

UsageSnapshot FirecrawlCreditUsageEnvelope::Payload::snapshot(const UUID& accountID, std::string sourceLabel,
                                                              Date fetchedAt) const {
    UsageSnapshot snapshot;
    snapshot.accountID = accountID;
    snapshot.providerID = ProviderID::firecrawl;
    if (planCredits) {
        // With a plan of 1000 and 400 left, the limit is 1000 and used is 600; with 1200 left, the
        // limit becomes 1200 and used is 0.
        const double limit = std::max(*planCredits, remainingCredits);
        snapshot.limit = limit;
        snapshot.used = std::max(limit - remainingCredits, 0.0);
    } else {
        snapshot.used = 0;
    }
    snapshot.remaining = remainingCredits;
    snapshot.unit = UsageUnit::credits;
    // The period end stays text until here, so an unusual date format does not make the decoding
    // itself fail.
    snapshot.resetsAt = ISO8601::parse(billingPeriodEnd);
    snapshot.fetchedAt = fetchedAt;
    snapshot.sourceLabel = std::move(sourceLabel);
    return snapshot;
}

} // namespace tw
