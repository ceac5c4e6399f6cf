// The recap's periods: their windows and titles on the shared calendar.
#include "Support/Recap/WrappedPeriod.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace tw {

namespace {

using Component = Calendar::Component;

// The "en_GB" stand-alone month names.
constexpr std::array<const char*, 12> monthNames = {"January",   "February", "March",    "April",
                                                    "May",       "June",     "July",     "August",
                                                    "September", "October",  "November", "December"};

// Empty when the calendar cannot form the date; each caller chooses its own fallback.
std::optional<Date> built(const Calendar& calendar, int year, int month, int day) {
    Calendar::DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    return calendar.date(components);
}

} // namespace

WrappedPeriod WrappedPeriod::month(int year, int month) {
    return WrappedPeriod(Kind::month, year, month);
}
WrappedPeriod WrappedPeriod::year(int year) {
    // The unused month is fixed at 0 because equality compares all three fields, so two periods
    // for the same year compare equal.
    return WrappedPeriod(Kind::year, year, 0);
}
WrappedPeriod WrappedPeriod::today() {
    return WrappedPeriod(Kind::today, 0, 0);
}

WrappedPeriod WrappedPeriod::thisMonth(Date now, const Calendar& calendar) {
    const Calendar::DateComponents parts = calendar.dateComponents({Component::year, Component::month}, now);
    return month(parts.year.value_or(2026), parts.month.value_or(1));
}

WrappedPeriod WrappedPeriod::thisYear(Date now, const Calendar& calendar) {
    return year(calendar.component(Component::year, now).value_or(2026));
}

std::vector<WrappedPeriod> WrappedPeriod::recentMonths(Date now, const Calendar& calendar) {
    std::vector<WrappedPeriod> months;
    for (int i = 0; i < 12; ++i) {
        // Each step counts back from now, not from the previous result, so a day shifted to fit a
        // short month cannot carry over into the months before it.
        if (const std::optional<Date> date = calendar.dateByAdding(Component::month, -i, now)) {
            months.push_back(thisMonth(*date, calendar));
        }
    }
    return months;
}

// Works in whole days, with today taken as the start of the current day so that it compares
// properly with the dates built from year, month and day.
SpendWindow WrappedPeriod::window(Date now, const Calendar& calendar) const {
    const Date today = calendar.startOfDay(now).value_or(now);
    switch (kind_) {
    case Kind::today:
        return SpendWindow::today();
    case Kind::year: {
        const Date from = built(calendar, year_, 1, 1).value_or(today);
        const Date last = built(calendar, year_, 12, 31).value_or(today);
        // A past year ends on 31 December, while the running year ends today.
        return SpendWindow::fixed(from, std::min(last, today));
    }
    case Kind::month:
        break;
    }
    const std::optional<Date> start = built(calendar, year_, month_, 1);
    // A month that cannot be built shrinks to today alone, so the caller still gets a usable
    // window.
    if (!start) {
        return SpendWindow::fixed(today, today);
    }
    const std::optional<Date> next = calendar.dateByAdding(Component::month, 1, *start);
    // The last day is found as the day before the next month's first, which needs no table of
    // month lengths: 1 February 2024 leads to 1 March and back to 29 February.
    const std::optional<Date> last = next ? calendar.dateByAdding(Component::day, -1, *next) : std::nullopt;
    return SpendWindow::fixed(*start, std::min(today, last.value_or(today)));
}

std::string WrappedPeriod::title(Date now, const Calendar& calendar) const {
    const Calendar::DateComponents parts = calendar.dateComponents({Component::year, Component::month}, now);
    switch (kind_) {
    case Kind::today:
        return "Today";
    case Kind::year:
        // A missing current year never equals the stored one, so the title is then the bare year.
        return std::to_string(year_) + (parts.year == year_ ? " so far" : "");
    case Kind::month:
        break;
    }
    // The clamp keeps the index inside the table: month 0 reads January and month 13 reads
    // December.
    const std::string name = monthNames[static_cast<size_t>(std::clamp(month_ - 1, 0, 11))];
    // Year and month must both match, otherwise March 2025 would be called "so far" during March
    // 2026.
    if (parts.year && parts.month && *parts.year == year_ && *parts.month == month_) {
        return name + " so far";
    }
    return name + " " + std::to_string(year_);
}

} // namespace tw
