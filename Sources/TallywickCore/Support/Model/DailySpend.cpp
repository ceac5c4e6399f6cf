// JSON form of one day of a spend summary's series.
#include "Support/Model/DailySpend.hpp"

namespace tw {

void DailySpend::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("day", day);
    c.encode("value", value);
    c.encode("tokens", tokens);
    c.encodeIfPresent("metrics", metrics);
}

DailySpend DailySpend::decode(const JSONDecoder::KeyedContainer& c) {
    DailySpend entry;
    entry.day = c.decode<Date>("day");
    entry.value = c.decode<double>("value");
    entry.tokens = c.decode<int64_t>("tokens");
    entry.metrics = c.decodeIfPresent<std::map<std::string, double>>("metrics");
    return entry;
}

} // namespace tw
