// Calendar days in the user's time zone, for providers that are asked for, or answer with, figures
// per day: today, the days of a window ending today, the day an instant falls on, the day texts
// providers send and expect ("yyyy-MM-dd", "yyyyMMdd"), and a daily series built from sums per day.
//
// A day is always named by its first instant on the calendar (where midnight is skipped by a
// daylight-saving change, the first instant that exists), so a day start found one way equals the
// same day's start found any other way and serves as a map key. Day steps are calendar steps, never
// 86,400-second steps, so 23- and 25-hour days count once each.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/DailySpend.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

class LocalDays {
public:
    // Running sums keyed by day start (see `add`).
    using Sums = std::map<Date, double>;

    // No window is longer than the days of the years 1 to 9999, the only days the calendar forms;
    // longer requests are cut to this many days, all of them before year 1 being left out anyway.
    static constexpr int64_t maximumDays = 3'652'059;

    // On a Gregorian calendar in the zone of `Calendar::tallywick()` at the time of the call.
    LocalDays();
    explicit LocalDays(Calendar calendar);

    const Calendar& calendar() const { return calendar_; }

    // The start of the day holding `instant`; absent when the calendar cannot form it (a non-finite
    // instant, or one outside the years 1 to 9999).
    std::optional<Date> dayOf(Date instant) const;
    // The start of the day holding `now` (a fetch passes `FetchContext::now`); `now` itself when the
    // calendar cannot form that day.
    Date today(Date now) const;
    // The start of the day `count` calendar days before the day holding `day` (a negative count
    // moves forward); absent when that day cannot be formed.
    std::optional<Date> daysBefore(Date day, int64_t count) const;

    // The first day of the `count` days ending today: today moved back by count - 1 days, or today
    // itself when that day cannot be formed. A count below 1 counts as 1.
    Date windowStart(Date now, int64_t count) const;
    // The starts of the `count` days ending today, oldest first, today last. A count below 1 counts
    // as 1; a day the calendar cannot form is left out, so the list may be shorter than `count`.
    std::vector<Date> window(Date now, int64_t count) const;
    // Whole calendar days from the day of `from` to the day of `to` (negative when `to` is earlier).
    std::optional<int64_t> daysBetween(Date from, Date to) const;

    // The day holding `instant` as "yyyy-MM-dd" (POSIX digits, this calendar's zone); "" for an
    // instant the calendar cannot form.
    std::string dashedKey(Date instant) const;
    // The start of the day a "yyyy-MM-dd" text names; absent unless the whole text is such a day.
    std::optional<Date> dayFromDashedKey(std::string_view key) const;
    // The same for "yyyyMMdd".
    std::string compactKey(Date instant) const;
    std::optional<Date> dayFromCompactKey(std::string_view key) const;

    // Adds `value` to the sum of the day holding `instant`, creating it at 0; false, and nothing
    // added, when that day cannot be formed.
    bool add(Sums& sums, Date instant, double value) const;
    // The sum kept for the day starting at `day`, 0 when none.
    static double sum(const Sums& sums, Date day);
    // One entry per day of `days`, in that order: the day, its sum (0 when none), tokens 0 and no
    // metrics.
    static std::vector<DailySpend> series(const std::vector<Date>& days, const Sums& sums);

private:
    Calendar calendar_;
};

} // namespace tw::detail
