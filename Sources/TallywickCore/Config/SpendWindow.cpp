// Spend windows: their intervals, day counts and titles on the shared calendar.
#include "Config/SpendWindow.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/DateFormatter.hpp"
#include "Foundation/NumberText.hpp"

#include <algorithm>
#include <functional>

namespace tw {
namespace {

Date startOfDay(Date date, const Calendar& calendar) {
    return calendar.startOfDay(date).value_or(date);
}

std::string formatted(Date date, const char* pattern, const Calendar& calendar) {
    // Fixed English texts whatever the user's locale; "en_GB" puts the day before the month.
    return DateFormatter("en_GB", pattern, calendar.timeZone()).string(date);
}

constexpr const char* longPattern = "d MMM yyyy";
constexpr const char* shortPattern = "d MMM";

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

SpendWindow SpendWindow::rolling(int64_t days) {
    return SpendWindow(Kind::rolling, days, Date{}, Date{});
}

SpendWindow SpendWindow::fixed(Date from, Date to) {
    return SpendWindow(Kind::fixed, 0, from, to);
}

const SpendWindow& SpendWindow::today() {
    static const SpendWindow window = rolling(1);
    return window;
}

const SpendWindow& SpendWindow::week() {
    static const SpendWindow window = rolling(7);
    return window;
}

const SpendWindow& SpendWindow::fortnight() {
    static const SpendWindow window = rolling(14);
    return window;
}

const SpendWindow& SpendWindow::month() {
    static const SpendWindow window = rolling(30);
    return window;
}

SpendWindow SpendWindow::yesterday(Date now, const Calendar& calendar) {
    const Date today = startOfDay(now, calendar);
    const Date day = calendar.dateByAdding(Calendar::Component::day, -1, today).value_or(today);
    // Where the previous midnight did not exist the wall-clock step lands after the day's first
    // instant; the preset must be the day's start so that the yesterday test can recognise it.
    const Date start = startOfDay(day, calendar);
    return fixed(start, start);
}

std::vector<SpendWindow> SpendWindow::presets(Date now, const Calendar& calendar) {
    return {today(), yesterday(now, calendar), week(), fortnight(), month()};
}

Date SpendWindow::endOfDay(Date date, const Calendar& calendar) {
    const auto next = calendar.dateByAdding(Calendar::Component::day, 1, startOfDay(date, calendar));
    if (!next) {
        return date;
    }
    // The wall-clock step from a day that began after a skipped midnight lands after the next
    // midnight; the next day's own start is where this day ends.
    return startOfDay(*next, calendar).addingTimeInterval(-1);
}

DateInterval SpendWindow::interval(Date now, const Calendar& calendar) const {
    const Date today = startOfDay(now, calendar);
    if (kind_ == Kind::rolling) {
        const int64_t count = std::max<int64_t>(days_, 1);
        const auto first = calendar.dateByAdding(Calendar::Component::day, 1 - count, today);
        const Date start = first ? startOfDay(*first, calendar) : today;
        return DateInterval(start, endOfDay(today, calendar));
    }
    const Date lo = to_ < from_ ? to_ : from_;
    const Date hi = to_ < from_ ? from_ : to_;
    return DateInterval(startOfDay(lo, calendar), endOfDay(startOfDay(hi, calendar), calendar));
}

int64_t SpendWindow::days(Date now, const Calendar& calendar) const {
    if (kind_ == Kind::rolling) {
        return std::max<int64_t>(days_, 1);
    }
    const auto span = interval(now, calendar);
    const int64_t whole = calendar.days(span.start, startOfDay(span.end(), calendar)).value_or(0);
    return std::max<int64_t>(whole + 1, 1);
}

bool SpendWindow::includesToday(Date now, const Calendar& calendar) const {
    return interval(now, calendar).contains(startOfDay(now, calendar));
}

std::string SpendWindow::title(Date now, const Calendar& calendar) const {
    if (kind_ == Kind::rolling) {
        if (days_ == 1) {
            return "Today";
        }
        return "Last " + NumberText::integer(std::max<int64_t>(days_, 1)) + " days";
    }
    if (*this == yesterday(now, calendar)) {
        return "Yesterday";
    }
    const auto span = interval(now, calendar);
    const Date first = span.start;
    const Date last = startOfDay(span.end(), calendar);
    if (first == last) {
        return formatted(first, longPattern, calendar);
    }
    return formatted(first, longPattern, calendar) + " to " + formatted(last, longPattern, calendar);
}

std::string SpendWindow::shortTitle(Date now, const Calendar& calendar) const {
    if (kind_ == Kind::rolling) {
        if (days_ == 1) {
            return "Today";
        }
        return NumberText::integer(std::max<int64_t>(days_, 1)) + "d";
    }
    if (*this == yesterday(now, calendar)) {
        return "Yesterday";
    }
    const auto span = interval(now, calendar);
    const Date first = span.start;
    const Date last = startOfDay(span.end(), calendar);
    if (first == last) {
        return formatted(first, shortPattern, calendar);
    }
    // En dash, no spaces.
    return formatted(first, shortPattern, calendar) + "\u2013" + formatted(last, shortPattern, calendar);
}

void SpendWindow::encode(JSONEncoder::KeyedContainer& c) const {
    if (kind_ == Kind::rolling) {
        c.encode("kind", std::string_view("rolling"));
        c.encode("days", std::max<int64_t>(days_, 1));
    } else {
        c.encode("kind", std::string_view("fixed"));
        c.encode("from", from_);
        c.encode("to", to_);
    }
}

namespace detail {

// The object form; decoding through it makes a non-object fail as a type mismatch at its path.
struct SpendWindowObject {
    SpendWindow window;

    static SpendWindowObject decode(const JSONDecoder::KeyedContainer& c) {
        if (c.decodeIfPresent<std::string>("kind") == "fixed") {
            const auto from = c.decodeIfPresent<Date>("from");
            const auto to = c.decodeIfPresent<Date>("to");
            if (from && to) {
                return {SpendWindow::fixed(*from, *to)};
            }
            return {SpendWindow::month()};
        }
        const auto days = c.decodeIfPresent<int64_t>("days");
        return {SpendWindow::rolling(days ? std::max<int64_t>(*days, 1) : 30)};
    }
};

} // namespace detail

SpendWindow SpendWindow::decode(const JSONDecoder::SingleValueContainer& c) {
    if (c.json().is_number()) {
        // Only a whole number in range is a day count; any other number is neither form.
        try {
            return rolling(std::max<int64_t>(c.decode<int64_t>(), 1));
        } catch (const DecodingError&) {
        }
    }
    return c.decode<detail::SpendWindowObject>().window;
}

std::size_t SpendWindow::hashValue() const {
    std::size_t seed = std::hash<int>{}(static_cast<int>(kind_));
    if (kind_ == Kind::rolling) {
        combine(seed, std::hash<int64_t>{}(days_));
    } else {
        combine(seed, std::hash<double>{}(from_.timeIntervalSinceReferenceDate));
        combine(seed, std::hash<double>{}(to_.timeIntervalSinceReferenceDate));
    }
    return seed;
}

} // namespace tw
