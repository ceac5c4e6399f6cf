// Strict reading of the credit usage answer.
#include "Providers/Magnific/MagnificCreditUsage.hpp"

namespace tw {

// Reads the answer from the outside in: the top level asks for its buckets, and each bucket for
// its consumptions, with absent members left empty for summarize to handle.
MagnificCreditUsage::Consumption MagnificCreditUsage::Consumption::decode(const JSONDecoder::KeyedContainer& c) {
    Consumption consumption;
    consumption.tool = c.decodeIfPresent<std::string>("tool");
    consumption.userUses = c.decodeIfPresent<int64_t>("user_uses");
    consumption.userCredits = c.decodeIfPresent<int64_t>("user_credits");
    return consumption;
}

MagnificCreditUsage::Bucket MagnificCreditUsage::Bucket::decode(const JSONDecoder::KeyedContainer& c) {
    Bucket bucket;
    // Kept as text, so a malformed date costs summarize one bucket instead of making the whole
    // answer unreadable.
    bucket.date = c.decodeIfPresent<std::string>("date");
    bucket.consumptions = c.decodeIfPresent<std::vector<Consumption>>("consumptions");
    return bucket;
}

MagnificCreditUsage MagnificCreditUsage::decode(const JSONDecoder::KeyedContainer& c) {
    MagnificCreditUsage usage;
    usage.data = c.decodeIfPresent<std::vector<Bucket>>("data");
    return usage;
}

} // namespace tw
