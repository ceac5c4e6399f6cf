// Live revenue figures: hourly binning of today's events and the change against yesterday.
#include "Support/Model/RevenuePulse.hpp"

#include "Foundation/Calendar.hpp"

#include <algorithm>

namespace tw {

// Sorts events into today's hourly bins or a single sum for yesterday up to the same time, and
// expresses a figure for today as a change against such a sum. The events need no order, since
// each is tested against the time windows on its own. The JSON form leaves out absent figures.
RevenuePulse::Intraday RevenuePulse::intraday(std::span<const std::pair<Date, double>> events, Date now,
                                              const Calendar& calendar) {
    const Date todayStart = calendar.startOfDay(now).value_or(now);
    const auto previous = calendar.dateByAdding(Calendar::Component::day, -1, todayStart);
    // Taken as the day's own start, so a day that began after a skipped midnight still counts
    // all of yesterday.
    const Date yesterdayStart = previous ? calendar.startOfDay(*previous).value_or(*previous) : todayStart;
    // With now at Tuesday 15:00, Monday's events count up to 15:00; one at Monday 18:00 falls in
    // neither window, nor does one later than now.
    const Date sameTimeYesterday = calendar.dateByAdding(Calendar::Component::day, -1, now).value_or(now);

    Intraday result;
    result.hourly.assign(24, 0.0);
    for (const auto& [at, amount] : events) {
        if (todayStart <= at && at <= now) {
            // The clamp keeps the index within the 24 bins; an event whose hour is unavailable
            // goes into bin 0.
            const int hour = std::clamp(calendar.component(Calendar::Component::hour, at).value_or(0), 0, 23);
            result.hourly[static_cast<std::size_t>(hour)] += amount;
        } else if (yesterdayStart <= at && at <= sameTimeYesterday) {
            result.sameTimeYesterday += amount;
        }
    }
    return result;
}

std::optional<double> RevenuePulse::change(double today) const {
    // The negated comparison also turns away NaN, so the division below only sees a base above 0.
    if (!sameTimeYesterday || !(*sameTimeYesterday > 0)) {
        return std::nullopt;
    }
    // A fraction, not a percentage: 150 today against 120 gives 0.25.
    return (today - *sameTimeYesterday) / *sameTimeYesterday;
}

void RevenuePulse::encode(JSONEncoder::KeyedContainer& c) const {
    c.encodeIfPresent("mrr", mrr);
    c.encodeIfPresent("activeSubscriptions", activeSubscriptions);
    c.encodeIfPresent("hourlyToday", hourlyToday);
    c.encodeIfPresent("sameTimeYesterday", sameTimeYesterday);
}

RevenuePulse RevenuePulse::decode(const JSONDecoder::KeyedContainer& c) {
    RevenuePulse pulse;
    pulse.mrr = c.decodeIfPresent<double>("mrr");
    pulse.activeSubscriptions = c.decodeIfPresent<int64_t>("activeSubscriptions");
    pulse.hourlyToday = c.decodeIfPresent<std::vector<double>>("hourlyToday");
    pulse.sameTimeYesterday = c.decodeIfPresent<double>("sameTimeYesterday");
    return pulse;
}

} // namespace tw
