// Live revenue figures: hourly binning of today's events and the change against yesterday.
#include "Support/RevenuePulse.hpp"

namespace tw {

// Works out the relative change against yesterday and maps the optional figures to and from a
// keyed container. change gives 0.5 for 150 against 100, and nothing when yesterday's figure is
// absent, NaN or not above zero.
std::optional<double> RevenuePulse::change(double today) const {
    if (!sameTimeYesterday || !(*sameTimeYesterday > 0)) {
        return std::nullopt;
    }
    return (today - *sameTimeYesterday) / *sameTimeYesterday;
}

} // namespace tw

namespace tw {

void RevenuePulse::encode(JSONEncoder::KeyedContainer& c) const {
    c.encodeIfPresent("mrr", mrr);
    c.encodeIfPresent("activeSubscriptions", activeSubscriptions);
    c.encodeIfPresent("hourlyToday", hourlyToday);
    c.encodeIfPresent("sameTimeYesterday", sameTimeYesterday);
}

// Keys and value types must stay matched with encode, or a written pulse would not read back.
RevenuePulse RevenuePulse::decode(const JSONDecoder::KeyedContainer& c) {
    RevenuePulse pulse;
    pulse.mrr = c.decodeIfPresent<double>("mrr");
    pulse.activeSubscriptions = c.decodeIfPresent<int64_t>("activeSubscriptions");
    pulse.hourlyToday = c.decodeIfPresent<std::vector<double>>("hourlyToday");
    pulse.sameTimeYesterday = c.decodeIfPresent<double>("sameTimeYesterday");
    return pulse;
}

} // namespace tw
