// Day starts, day steps, day texts and daily series on the user's calendar.
#include "Providers/Shared/LocalDays.hpp"

#include "Foundation/DateFormatter.hpp"

#include <algorithm>
#include <utility>

namespace tw::detail {
namespace {

// Turns instants into day starts, day texts and per-day sums through the one calendar the object
// holds. Results and map keys are brought back to a day start by dayOf, which is what lets the
// same day, reached by a step, a parsed text or an instant, compare equal. A window is built by
// stepping back from today, and series then looks its days up in the sums that add collected.
// Formatters take the calendar's own zone, so a day's text and its start agree on where the day
// begins.
DateFormatter formatter(const Calendar& calendar, const char* pattern) {
    return DateFormatter("en_US_POSIX", pattern, calendar.timeZone());
}

} // namespace

LocalDays::LocalDays()
    : calendar_(Calendar::tallywick()) {}

LocalDays::LocalDays(Calendar calendar)
    : calendar_(std::move(calendar)) {}

std::optional<Date> LocalDays::dayOf(Date instant) const {
    return calendar_.startOfDay(instant);
}

Date LocalDays::today(Date now) const {
    return dayOf(now).value_or(now);
}

std::optional<Date> LocalDays::daysBefore(Date day, int64_t count) const {
    if (count == 0) {
        return dayOf(day);
    }
    // The range test comes before the negation below, so `-count` cannot overflow even for the
    // smallest int64_t.
    if (count < -maximumDays || count > maximumDays) {
        return std::nullopt;
    }
    // The step keeps the wall-clock time, so it is taken back to its day's start: from a day that
    // began after a skipped midnight the step would otherwise land an hour into the other day.
    const std::optional<Date> stepped = calendar_.dateByAdding(Calendar::Component::day, -count, day);
    if (!stepped) {
        return std::nullopt;
    }
    return dayOf(*stepped);
}

Date LocalDays::windowStart(Date now, int64_t count) const {
    const Date first = today(now);
    // Today is one of the counted days, hence the minus 1: a count of 7 steps back 6 days, and a
    // count of 0 is raised to 1 and steps back none.
    const int64_t back = std::clamp<int64_t>(count, 1, maximumDays) - 1;
    return daysBefore(first, back).value_or(first);
}

std::vector<Date> LocalDays::window(Date now, int64_t count) const {
    const Date last = today(now);
    const int64_t length = std::clamp<int64_t>(count, 1, maximumDays);
    std::vector<Date> days;
    // Only the reservation stops at 366; a longer window still gets its days, with the vector
    // growing as needed.
    days.reserve(static_cast<std::size_t>(std::min<int64_t>(length, 366)));
    for (int64_t back = length - 1; back >= 0; --back) {
        // Each step is taken from `last`, not from the previous result, so one day that cannot be
        // formed does not stop the others.
        if (std::optional<Date> day = daysBefore(last, back)) {
            days.push_back(*day);
        }
    }
    return days;
}

std::optional<int64_t> LocalDays::daysBetween(Date from, Date to) const {
    return calendar_.days(from, to);
}

std::string LocalDays::dashedKey(Date instant) const {
    if (!dayOf(instant)) {
        return {};
    }
    return formatter(calendar_, "yyyy-MM-dd").string(instant);
}

std::optional<Date> LocalDays::dayFromDashedKey(std::string_view key) const {
    const std::optional<Date> read = formatter(calendar_, "yyyy-MM-dd").date(key);
    return read ? dayOf(*read) : std::nullopt;
}

std::string LocalDays::compactKey(Date instant) const {
    if (!dayOf(instant)) {
        return {};
    }
    return formatter(calendar_, "yyyyMMdd").string(instant);
}

std::optional<Date> LocalDays::dayFromCompactKey(std::string_view key) const {
    const std::optional<Date> read = formatter(calendar_, "yyyyMMdd").date(key);
    return read ? dayOf(*read) : std::nullopt;
}

bool LocalDays::add(Sums& sums, Date instant, double value) const {
    const std::optional<Date> day = dayOf(instant);
    if (!day) {
        return false;
    }
    sums[*day] += value;
    return true;
}

double LocalDays::sum(const Sums& sums, Date day) {
    const auto found = sums.find(day);
    return found == sums.end() ? 0 : found->second;
}

std::vector<DailySpend> LocalDays::series(const std::vector<Date>& days, const Sums& sums) {
    std::vector<DailySpend> entries;
    entries.reserve(days.size());
    // The lookup matches exact keys, so `days` must hold day starts, as window returns them. Sums
    // for days outside the list are left out.
    for (const Date day : days) {
        entries.push_back(DailySpend{day, sum(sums, day), 0, std::nullopt});
    }
    return entries;
}

} // namespace tw::detail
