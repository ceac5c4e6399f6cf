// Spend summaries and the two ways of narrowing them to a shorter window.
#include "Support/Model/SpendSummary.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace tw {
namespace {

// Builds a spend summary, ties it to the days it was fetched for, cuts it to fewer days and picks
// the single figure to show. `forWindow` records the days in `fetchedDays` and settles
// `reportsToday`; the readings then depend on both, so it has to run before them for their day
// checks to apply. `reading` prefers today's figure and otherwise goes through `windowReading`,
// which cuts the series with the interval form of `narrowed`. Both forms of `narrowed` recompute
// totals and metrics from the daily entries and return a new summary, leaving the original
// untouched.
struct SeriesSums {
    double value = 0;
    int64_t tokens = 0;
};

// The instants from the start of a first day up to the start of the day after a last one.
struct DayBounds {
    Date start;
    Date end;

    // Absent where the calendar cannot place the day after `lastDay`.
    static std::optional<DayBounds> of(const Calendar& calendar, Date firstDay, Date lastDay) {
        const auto next = calendar.dateByAdding(Calendar::Component::day, 1, lastDay);
        if (!next) {
            return std::nullopt;
        }
        // Snapped to the start of its day again, because adding a day to a time within `lastDay`
        // keeps a time of day.
        const auto end = calendar.startOfDay(*next);
        // A reversed interval has no bounds. In `narrowed` the per-entry comparison then keeps
        // nothing, so the cut comes out absent.
        if (!end || !(firstDay < *end)) {
            return std::nullopt;
        }
        return DayBounds{firstDay, *end};
    }
    // The end is exclusive, so an entry at the next day's midnight belongs to that next day.
    bool contains(Date date) const { return start <= date && date < end; }
};

SeriesSums sumsOf(std::span<const DailySpend> days) {
    SeriesSums sums;
    for (const auto& day : days) {
        sums.value += day.value;
        // Token totals stop at the limit of the integer type, where plain signed addition would
        // overflow with undefined behaviour.
        sums.tokens = saturatingAdd(sums.tokens, day.tokens);
    }
    return sums;
}

} // namespace

// The default for `reportsToday` reads `this->daily`, since the parameter of the same name has
// been moved from by then. This relies on `daily` being declared before `reportsToday` in the
// class, as members are initialised in declaration order. `fetchedDays` is no parameter and starts
// absent; `forWindow` or the caller sets it afterwards.
SpendSummary::SpendSummary(UsageUnit unit, double todayValue, int64_t todayTokens, double windowValue,
                           int64_t windowTokens, int64_t windowDays, std::optional<std::string> topLabel,
                           std::string topLabelTitle, std::vector<DailySpend> daily, std::string source,
                           bool isEstimate, bool isApproximate, bool reportsTokens, std::optional<bool> reportsToday,
                           std::string_view currencyCode, std::optional<std::vector<SpendMetric>> metrics,
                           std::optional<std::vector<RecentActivity>> recent, std::optional<RevenuePulse> pulse)
    : unit(unit)
    , todayValue(todayValue)
    , todayTokens(todayTokens)
    , windowValue(windowValue)
    , windowTokens(windowTokens)
    , windowDays(windowDays)
    , topLabel(std::move(topLabel))
    , topLabelTitle(std::move(topLabelTitle))
    , daily(std::move(daily))
    , source(std::move(source))
    , isEstimate(isEstimate)
    , isApproximate(isApproximate)
    , reportsTokens(reportsTokens)
    , reportsToday(reportsToday.value_or(!this->daily.empty()))
    , currencyCode(Text::asciiUppercased(currencyCode))
    , metrics(std::move(metrics))
    , recent(std::move(recent))
    , pulse(std::move(pulse)) {}

SpendSummary SpendSummary::forWindow(const DateInterval& window, Date now, const Calendar& calendar) const {
    // Where the calendar cannot give a start of day, the instant itself stands in, so the
    // comparisons below still have a value to work with.
    const auto dayOf = [&](Date date) { return calendar.startOfDay(date).value_or(date); };
    const Date today = dayOf(now);
    SpendSummary answer = *this;
    answer.fetchedDays = Days{dayOf(window.start), dayOf(window.end())};
    // Both ends count: a window from the 3rd to the 9th holds today on the 3rd as well as on the
    // 9th.
    const bool holdsToday = answer.fetchedDays->first <= today && today <= answer.fetchedDays->last;
    if (!holdsToday) {
        answer.reportsToday = false;
    } else if (!daily.empty()) {
        // Only the last entry is looked at, which relies on the series being ordered oldest first.
        // A series ending yesterday clears the flag even when the window reaches today.
        answer.reportsToday = reportsToday && dayOf(daily.back().day) == today;
    } else if (!reportsToday && answer.fetchedDays->first == today && answer.fetchedDays->last == today) {
        // A report of today alone: its total is today's figure.
        answer.reportsToday = true;
        answer.todayValue = windowValue;
        answer.todayTokens = windowTokens;
    }
    return answer;
}

std::optional<double> SpendSummary::reportedToday(Date now, const Calendar& calendar) const {
    if (!reportsToday) {
        return std::nullopt;
    }
    // Without recorded days the flag alone decides; with them, a figure fetched for the 9th is
    // absent once `now` is on the 10th.
    if (fetchedDays) {
        const Date today = calendar.startOfDay(now).value_or(now);
        if (today < fetchedDays->first || fetchedDays->last < today) {
            return std::nullopt;
        }
    }
    return todayValue;
}

std::optional<double> SpendSummary::reportedToday() const {
    return reportedToday(Date::now(), Calendar::tallywick());
}

SpendSummary::Reading SpendSummary::reading(Date now, const Calendar& calendar) const {
    if (const std::optional<double> today = reportedToday(now, calendar)) {
        // A reading of today leaves `first` and `last` at their defaults, so they carry no meaning
        // for this span.
        return {*today, Reading::Span::today, 1, {}, {}};
    }
    return windowReading(now, calendar);
}

SpendSummary::Reading SpendSummary::windowReading(Date now, const Calendar& calendar) const {
    // The fallback when the days are unknown or the series cannot cover them. The count is raised
    // to at least 1, so a summary with 0 window days still reads as one day.
    const Reading overWindow{windowValue, Reading::Span::lastDays, std::max<int64_t>(windowDays, 1), {}, {}};
    if (!fetchedDays) {
        return overWindow;
    }
    const Days& asked = *fetchedDays;
    // A series may reach beyond the days asked for (some services are read over a longer span);
    // the figure is that of the days asked for, and where the series lacks some of them the
    // window's own total over its own count says no more than is known.
    double value = windowValue;
    if (!daily.empty()) {
        const std::optional<Date> lastEnd = calendar.dateByAdding(Calendar::Component::day, 1, asked.last);
        // The end is pulled back one second to stay inside the last day. `narrowed` takes the day
        // its end falls on, so an end at exactly midnight would ask for one day more and usually
        // find it missing.
        const DateInterval span(asked.first, lastEnd ? lastEnd->addingTimeInterval(-1) : asked.last);
        const std::optional<SpendSummary> cut = narrowed(span, calendar, now);
        // The series lacks a day that was asked for, so the dates are dropped as well and the
        // original total goes with its own day count.
        if (!cut) {
            return overWindow;
        }
        value = cut->windowValue;
    }
    const Date today = calendar.startOfDay(now).value_or(now);
    // The calendar gives the distance between the two days, so 1 is added to count both ends: from
    // the 3rd to the 9th is 6 + 1 = 7 days. An unknown distance counts as one day.
    const int64_t count = saturatingAdd(calendar.days(asked.first, asked.last).value_or(0), 1);
    // Written as not before today, so a window that ends today or later reads as the last days.
    if (!(asked.last < today)) {
        return {value, Reading::Span::lastDays, std::max<int64_t>(count, 1), asked.first, asked.last};
    }
    if (asked.first == asked.last) {
        // Found by a calendar step back from today, because the day before is not 24 hours long
        // across a clock change.
        const std::optional<Date> yesterday = calendar.dateByAdding(Calendar::Component::day, -1, today);
        const bool isYesterday = yesterday && calendar.startOfDay(*yesterday).value_or(*yesterday) == asked.first;
        return {value, isYesterday ? Reading::Span::yesterday : Reading::Span::day, 1, asked.first, asked.last};
    }
    return {value, Reading::Span::range, std::max<int64_t>(count, 1), asked.first, asked.last};
}

SpendSummary::Reading SpendSummary::reading() const {
    return reading(Date::now(), Calendar::tallywick());
}

std::optional<SpendSummary> SpendSummary::narrowed(int64_t days) const {
    if (days < 1) {
        return std::nullopt;
    }
    // A one-day window is "today"; a series without today cannot give it, but a report of today
    // alone is that day already (its fetch marked it so).
    if (days == 1 && !reportsToday) {
        return std::nullopt;
    }
    // This test comes before the size check, so a report without daily entries can still answer
    // for its own full window.
    if (days >= windowDays) {
        return *this;
    }
    if (static_cast<int64_t>(daily.size()) < days) {
        return std::nullopt;
    }
    const std::span<const DailySpend> all(daily);
    // Both earlier checks are needed here: `days` is at least 1 and no more than the size of the
    // series, which `last` requires. The newest entries are at the back.
    const auto slice = all.last(static_cast<std::size_t>(days));
    const auto sums = sumsOf(slice);
    // The top label is dropped because it was the leader of the longer window and the daily
    // entries cannot tell who led the shorter one. The activity feed and live figures pass through
    // unchanged. The result has no `fetchedDays`, so `windowReading` describes it by its day
    // count.
    return SpendSummary(unit, todayValue, todayTokens, sums.value, sums.tokens, days, std::nullopt, topLabelTitle,
                        std::vector<DailySpend>(slice.begin(), slice.end()), source, isEstimate, isApproximate,
                        reportsTokens, reportsToday, currencyCode, SpendMetric::narrow(metrics, all, slice), recent,
                        pulse);
}

std::optional<SpendSummary> SpendSummary::narrowed(const DateInterval& interval, const Calendar& calendar) const {
    return narrowed(interval, calendar, Date::now());
}

std::optional<SpendSummary> SpendSummary::narrowed(const DateInterval& interval, const Calendar& calendar,
                                                   Date now) const {
    if (daily.empty()) {
        return std::nullopt;
    }
    const auto dayOf = [&](Date date) { return calendar.startOfDay(date).value_or(date); };
    const Date firstDay = dayOf(interval.start);
    const Date lastDay = dayOf(interval.end());
    // The day boundaries are found once: an entry lies on a kept day exactly when it falls between
    // the start of the first day and the start of the day after the last, so no entry needs a
    // calendar call of its own.
    const std::optional<DayBounds> window = DayBounds::of(calendar, firstDay, lastDay);
    // Built from the given `now`, with first and last day the same, so the loop below can find
    // today's entry by comparing instants alone.
    const std::optional<DayBounds> today = DayBounds::of(calendar, dayOf(now), dayOf(now));

    std::vector<DailySpend> kept;
    for (const auto& entry : daily) {
        // The second branch runs when the calendar gave no bounds, and compares each entry's own
        // start of day at the cost of a calendar call.
        const bool inside = window ? window->contains(entry.day) : [&] {
            const Date day = dayOf(entry.day);
            return firstDay <= day && day <= lastDay;
        }();
        if (inside) {
            kept.push_back(entry);
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    // Calendar days, not 86,400-second steps, so a daylight-saving change inside the window
    // neither adds nor loses a day.
    const int64_t span = saturatingAdd(calendar.days(firstDay, lastDay).value_or(0), 1);
    // Counting is enough to find a gap because the series holds one entry per day: a week needs 7
    // kept entries, and with 6 the cut is absent instead of a total that is too low.
    if (static_cast<int64_t>(kept.size()) < span) {
        return std::nullopt;
    }

    double newTodayValue = 0;
    // Tracked apart from the value, since a quiet today is also 0. When today is outside the cut,
    // the flag turns off `reportsToday` in the result.
    bool keepsToday = false;
    for (const auto& entry : kept) {
        if (today ? today->contains(entry.day) : dayOf(entry.day) == dayOf(now)) {
            newTodayValue = entry.value;
            keepsToday = true;
            break;
        }
    }

    const auto sums = sumsOf(kept);
    // Has to run before the constructor call below, which moves `kept` away. The full series is
    // passed alongside it to decide which metrics are carried per day.
    auto narrowedMetrics = SpendMetric::narrow(metrics, daily, kept);
    SpendSummary cut(unit, newTodayValue, todayTokens, sums.value, sums.tokens, std::max<int64_t>(span, 1),
                     std::nullopt, topLabelTitle, std::move(kept), source, isEstimate, isApproximate, reportsTokens,
                     reportsToday && keepsToday, currencyCode, std::move(narrowedMetrics), recent, pulse);
    // A summary that knows its days keeps knowing them: the cut covers exactly the interval's.
    if (fetchedDays) {
        cut.fetchedDays = Days{firstDay, lastDay};
    }
    return cut;
}

double SpendSummary::peakDailyValue() const {
    if (daily.empty()) {
        return 0;
    }
    // Starts from the first entry, not from 0, so a series of only negative days gives its highest
    // real value.
    double peak = daily.front().value;
    for (const auto& day : daily) {
        if (day.value > peak) {
            peak = day.value;
        }
    }
    return peak;
}

double SpendSummary::averagePerDay() const {
    return windowDays >= 1 ? windowValue / static_cast<double>(windowDays) : 0.0;
}

void SpendSummary::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("unit", unit);
    c.encode("todayValue", todayValue);
    c.encode("todayTokens", todayTokens);
    c.encode("windowValue", windowValue);
    c.encode("windowTokens", windowTokens);
    c.encode("windowDays", windowDays);
    c.encodeIfPresent("topLabel", topLabel);
    c.encode("topLabelTitle", topLabelTitle);
    c.encode("daily", daily);
    c.encode("source", source);
    c.encode("isEstimate", isEstimate);
    c.encode("isApproximate", isApproximate);
    c.encode("reportsTokens", reportsTokens);
    c.encode("reportsToday", reportsToday);
    c.encode("currencyCode", currencyCode);
    c.encodeIfPresent("metrics", metrics);
    c.encodeIfPresent("recent", recent);
    c.encodeIfPresent("pulse", pulse);
    // Written as a nested object with both days together, so a reader never finds one end without
    // the other.
    if (fetchedDays) {
        c.nestedContainer("fetchedDays", [&](JSONEncoder::KeyedContainer& days) {
            days.encode("first", fetchedDays->first);
            days.encode("last", fetchedDays->last);
        });
    }
}

SpendSummary SpendSummary::decode(const JSONDecoder::KeyedContainer& c) {
    SpendSummary summary;
    summary.unit = c.decode<UsageUnit>("unit");
    summary.todayValue = c.decode<double>("todayValue");
    summary.todayTokens = c.decode<int64_t>("todayTokens");
    summary.windowValue = c.decode<double>("windowValue");
    summary.windowTokens = c.decode<int64_t>("windowTokens");
    summary.windowDays = c.decode<int64_t>("windowDays");
    summary.topLabel = c.decodeIfPresent<std::string>("topLabel");
    summary.topLabelTitle = c.decode<std::string>("topLabelTitle");
    summary.daily = c.decode<std::vector<DailySpend>>("daily");
    summary.source = c.decode<std::string>("source");
    summary.isEstimate = c.decode<bool>("isEstimate");
    summary.isApproximate = c.decode<bool>("isApproximate");
    summary.reportsTokens = c.decode<bool>("reportsTokens");
    summary.reportsToday = c.decode<bool>("reportsToday");
    summary.currencyCode = c.decode<std::string>("currencyCode");
    summary.metrics = c.decodeIfPresent<std::vector<SpendMetric>>("metrics");
    summary.recent = c.decodeIfPresent<std::vector<RecentActivity>>("recent");
    summary.pulse = c.decodeIfPresent<RevenuePulse>("pulse");
    // A missing key and an explicit null both leave the days absent; once the object is there,
    // both of its dates are required.
    if (c.contains("fetchedDays") && !c.decodeNil("fetchedDays")) {
        const auto days = c.nestedContainer("fetchedDays");
        summary.fetchedDays = Days{days.decode<Date>("first"), days.decode<Date>("last")};
    }
    return summary;
}

} // namespace tw
