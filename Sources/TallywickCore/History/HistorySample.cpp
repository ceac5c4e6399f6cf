// Building a sample from a reading, and its JSON-line form.
#include "History/HistorySample.hpp"

#include "Support/Model/UsageSnapshot.hpp"

#include <cmath>

namespace tw {

HistorySample::HistorySample(const UsageSnapshot& snapshot)
    : HistorySample(snapshot.fetchedAt, snapshot.used, snapshot.limit,
                    derivedRemaining(snapshot.used, snapshot.limit, snapshot.remaining), snapshot.resetsAt) {}

std::optional<double> HistorySample::derivedRemaining(double used, std::optional<double> limit,
                                                      std::optional<double> remaining) {
    if (remaining) {
        return remaining;
    }
    if (!limit) {
        return std::nullopt;
    }
    const double left = *limit - used;
    // An overdrawn pool has nothing left, and a difference that is not a number (infinite limit and
    // usage) says nothing either; both are kept as 0 rather than a value the file cannot hold.
    return std::isnan(left) || left < 0 ? 0.0 : left;
}

void HistorySample::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("at", at);
    c.encode("used", used);
    c.encodeIfPresent("limit", limit);
    c.encodeIfPresent("remaining", remaining);
    c.encodeIfPresent("resetsAt", resetsAt);
}

HistorySample HistorySample::decode(const JSONDecoder::KeyedContainer& c) {
    HistorySample sample;
    sample.at = c.decode<Date>("at");
    sample.used = c.decode<double>("used");
    sample.limit = c.decodeIfPresent<double>("limit");
    sample.remaining = c.decodeIfPresent<double>("remaining");
    sample.resetsAt = c.decodeIfPresent<Date>("resetsAt");
    return sample;
}

} // namespace tw
