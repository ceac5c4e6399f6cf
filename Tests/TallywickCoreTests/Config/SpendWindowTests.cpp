// Spend windows on pinned zones: the days a window covers across clock changes and skipped
// midnights, its day count, whether it includes today, and its titles.
#include "Config/SpendWindow.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/TimeZone.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::local;

// A wall-clock time without a zone; it becomes an instant only through at(). The time parts
// default to zero, so {2025, 3, 6} means midnight.
struct LocalTime {
    int year, month, day, hour = 0, minute = 0, second = 0;
};

// One row of the table: a zone, a current time, a way to build the window, and what every query on
// that window should answer. The window is built by a plain function pointer, so the lambdas in
// the table cannot capture anything and get the calendar and `now` as arguments.
struct WindowCase {
    const char* name;
    const char* zone;
    LocalTime now;
    // Built on the zone's calendar, given `now`.
    SpendWindow (*window)(const Calendar&, Date now);
    // The first instant of the window. It is 01:00 instead of midnight on 7 September 2025 in
    // Santiago, where the clock jumps over the first hour of the day.
    LocalTime start;
    // The last second inside the window, not the first instant after it.
    LocalTime end;
    double hours; // length of the interval plus its last second
    // Calendar days, counted independently of `hours`: a day of 23 or 25 hours still counts as
    // one.
    int64_t days;
    const char* title;
    const char* shortTitle;
    bool includesToday;
};

// The same fields give different instants in different zones, so a row's times must all go through
// that row's own calendar.
Date at(const Calendar& calendar, const LocalTime& t) {
    return local(calendar, t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Keeps the two dates in the order given, so a row can hand the window a reversed range.
SpendWindow fixedLocal(const Calendar& calendar, LocalTime from, LocalTime to) {
    return SpendWindow::fixed(at(calendar, from), at(calendar, to));
}

// Built once, on the first call. The rows fall on or near clock changes because there a day is not
// 24 hours long, and code that adds multiples of 86400 seconds would land on the wrong instant.
const std::vector<WindowCase>& windowCases() {
    static const std::vector<WindowCase> cases = {
        {"a week across the spring change",
         "America/New_York",
         {2025, 3, 12, 10},
         [](const Calendar&, Date) { return SpendWindow::week(); },
         {2025, 3, 6},
         {2025, 3, 12, 23, 59, 59},
         167,
         7,
         "Last 7 days",
         "7d",
         true},
        {"a week across the autumn change",
         "Europe/London",
         {2025, 10, 29, 10},
         [](const Calendar&, Date) { return SpendWindow::week(); },
         {2025, 10, 23},
         {2025, 10, 29, 23, 59, 59},
         169,
         7,
         "Last 7 days",
         "7d",
         true},
        {"today just before midnight",
         "Europe/London",
         {2025, 10, 26, 23, 59, 59},
         [](const Calendar&, Date) { return SpendWindow::today(); },
         {2025, 10, 26},
         {2025, 10, 26, 23, 59, 59},
         25,
         1,
         "Today",
         "Today",
         true},
        {"today on a day whose midnight is skipped",
         "America/Santiago",
         {2025, 9, 7, 10},
         [](const Calendar&, Date) { return SpendWindow::today(); },
         {2025, 9, 7, 1},
         {2025, 9, 7, 23, 59, 59},
         23,
         1,
         "Today",
         "Today",
         true},
        {"a rolling window starting on a skipped midnight",
         "America/Santiago",
         {2025, 9, 8, 10},
         [](const Calendar&, Date) { return SpendWindow::rolling(2); },
         {2025, 9, 7, 1},
         {2025, 9, 8, 23, 59, 59},
         47,
         2,
         "Last 2 days",
         "2d",
         true},
        {"a week from a day whose midnight was skipped",
         "America/Santiago",
         {2025, 9, 7, 10},
         [](const Calendar&, Date) { return SpendWindow::week(); },
         {2025, 9, 1},
         {2025, 9, 7, 23, 59, 59},
         167,
         7,
         "Last 7 days",
         "7d",
         true},
        {"yesterday",
         "America/New_York",
         {2025, 3, 10, 10},
         [](const Calendar& c, Date now) { return SpendWindow::yesterday(now, c); },
         {2025, 3, 9},
         {2025, 3, 9, 23, 59, 59},
         23,
         1,
         "Yesterday",
         "Yesterday",
         false},
        {"yesterday before a skipped midnight",
         "America/Santiago",
         {2025, 9, 7, 10},
         [](const Calendar& c, Date now) { return SpendWindow::yesterday(now, c); },
         {2025, 9, 6},
         {2025, 9, 6, 23, 59, 59},
         24,
         1,
         "Yesterday",
         "Yesterday",
         false},
        {"a fixed range given in reverse",
         "America/New_York",
         {2025, 3, 12, 10},
         [](const Calendar& c, Date) {
             // The later date comes first and neither is at midnight. The interval still runs from
             // the start of 1 March to the last second of 5 March: five days of 24 hours, 120 in
             // all.
             return fixedLocal(c, {2025, 3, 5, 14}, {2025, 3, 1, 9});
         },
         {2025, 3, 1},
         {2025, 3, 5, 23, 59, 59},
         120,
         5,
         "1 Mar 2025 to 5 Mar 2025",
         "1 Mar\u20135 Mar",
         false},
        {"a fixed range over the spring change",
         "America/New_York",
         {2025, 3, 12, 10},
         [](const Calendar& c, Date) {
             // 9 March 2025 has only 23 hours in New York, so the three days add up to 24 + 23 +
             // 24 = 71.
             return fixedLocal(c, {2025, 3, 8}, {2025, 3, 10});
         },
         {2025, 3, 8},
         {2025, 3, 10, 23, 59, 59},
         71,
         3,
         "8 Mar 2025 to 10 Mar 2025",
         "8 Mar\u201310 Mar",
         false},
        {"a fixed range ending today",
         "Europe/London",
         {2025, 10, 29, 10},
         [](const Calendar& c, Date) {
             // The range ends at 08:00 and `now` is 10:00, yet today is included, because the end
             // is widened to the last second of its day. 26 October has 25 hours in London, which
             // makes 4 * 24 + 25 = 121.
             return fixedLocal(c, {2025, 10, 25}, {2025, 10, 29, 8});
         },
         {2025, 10, 25},
         {2025, 10, 29, 23, 59, 59},
         121,
         5,
         "25 Oct 2025 to 29 Oct 2025",
         "25 Oct\u201329 Oct",
         true},
        {"a fixed range over the turn of the year",
         "Europe/London",
         {2025, 1, 10, 10},
         [](const Calendar& c, Date) {
             // Four days in December and two in January give six. The long title carries both
             // years; the short one leaves them out even when they differ.
             return fixedLocal(c, {2024, 12, 28}, {2025, 1, 2});
         },
         {2024, 12, 28},
         {2025, 1, 2, 23, 59, 59},
         144,
         6,
         "28 Dec 2024 to 2 Jan 2025",
         "28 Dec\u20132 Jan",
         false},
        {"February into March",
         "Europe/London",
         {2025, 3, 10, 10},
         [](const Calendar& c, Date) {
             // 2025 is not a leap year, so 1 March follows 28 February and the range has four
             // days, or 96 hours.
             return fixedLocal(c, {2025, 2, 28}, {2025, 3, 3});
         },
         {2025, 2, 28},
         {2025, 3, 3, 23, 59, 59},
         96,
         4,
         "28 Feb 2025 to 3 Mar 2025",
         "28 Feb\u20133 Mar",
         false},
        {"one day at two different times",
         "America/New_York",
         {2025, 3, 12, 10},
         [](const Calendar& c, Date) {
             // Reversed times within one day still cover that whole day, and the title is then a
             // single date instead of a range.
             return fixedLocal(c, {2025, 3, 5, 18}, {2025, 3, 5, 6});
         },
         {2025, 3, 5},
         {2025, 3, 5, 23, 59, 59},
         24,
         1,
         "5 Mar 2025",
         "5 Mar",
         false},
        // Covers yesterday but is not the preset: its dates are not yesterday's first instant.
        {"yesterday at noon",
         "America/New_York",
         {2025, 3, 12, 10},
         [](const Calendar& c, Date) {
             return fixedLocal(c, {2025, 3, 11, 12}, {2025, 3, 11, 12});
         },
         {2025, 3, 11},
         {2025, 3, 11, 23, 59, 59},
         24,
         1,
         "11 Mar 2025",
         "11 Mar",
         false},
        {"rolling zero days counts as one",
         "Europe/London",
         {2025, 10, 29, 10},
         [](const Calendar&, Date) { return SpendWindow::rolling(0); },
         {2025, 10, 29},
         {2025, 10, 29, 23, 59, 59},
         24,
         1,
         "Last 1 days",
         "1d",
         true},
        {"rolling negative days counts as one",
         "Europe/London",
         {2025, 10, 29, 10},
         [](const Calendar&, Date) { return SpendWindow::rolling(-3); },
         {2025, 10, 29},
         {2025, 10, 29, 23, 59, 59},
         24,
         1,
         "Last 1 days",
         "1d",
         true},
        {"the month preset",
         "America/New_York",
         {2025, 3, 12, 10},
         [](const Calendar&, Date) { return SpendWindow::month(); },
         {2025, 2, 11},
         {2025, 3, 12, 23, 59, 59},
         30 * 24 - 1,
         30,
         "Last 30 days",
         "30d",
         true},
    };
    return cases;
}

// Each row is checked through all the queries of the window, so the interval, the day count and
// the titles cannot drift apart unnoticed.
TEST(SpendWindow, intervalsDaysTitlesAndToday) {
    for (const auto& c : windowCases()) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.zone);
        const auto calendar = calendarIn(c.zone);
        // The calendar comes first, then `now`, then the window: a window such as yesterday is
        // built from both.
        const Date now = at(calendar, c.now);
        const auto window = c.window(calendar, now);
        // A rolling window holds only a day count, so `now` decides where it lies. For a fixed
        // window `now` does not move the interval.
        const auto interval = window.interval(now, calendar);
        EXPECT_EQ(interval.start, at(calendar, c.start));
        EXPECT_EQ(interval.end(), at(calendar, c.end));
        // The interval stops at the last second of its final day, so one second is added to get
        // whole hours. For the week across the spring change that is 7 * 24 - 1 = 167 hours, or
        // 601200 seconds, and the duration itself is 601199.
        EXPECT_EQ(interval.duration + 1, c.hours * 3600);
        EXPECT_EQ(window.days(now, calendar), c.days);
        // Holds for rolling windows, which end today, and for a fixed range only if it reaches the
        // current day.
        EXPECT_EQ(window.includesToday(now, calendar), c.includesToday);
        EXPECT_EQ(window.title(now, calendar), c.title);
        EXPECT_EQ(window.shortTitle(now, calendar), c.shortTitle);
    }
}

TEST(SpendWindow, titlesFollowTheSharedCalendarsZone) {
    // 03:00 UTC on 5 March is still 4 March in New York: the text names the day the calendar sees.
    const TimeZone::ScopedOverride zone("America/New_York");
    // Obtained while the override is in force, so the shared calendar works in New York time
    // whatever zone the machine is set to.
    const auto calendar = Calendar::tallywick();
    // Five hours behind UTC, this is 22:00 on 4 March in New York.
    const Date instant = Date::fromTimeIntervalSince1970(1741143600); // 2025-03-05T03:00:00Z
    const auto window = SpendWindow::fixed(instant, instant);
    EXPECT_EQ(window.title(instant, calendar), "4 Mar 2025");
    EXPECT_EQ(window.shortTitle(instant, calendar), "4 Mar");
    // The same instant titled through a UTC calendar gives the next day, which shows that the zone
    // comes from the calendar argument and is not stored in the window.
    EXPECT_EQ(SpendWindow::fixed(instant, instant).title(instant, calendarIn("UTC")), "5 Mar 2025");
}

// Comparing whole vectors pins the order and the number of presets as well as their values.
TEST(SpendWindow, presetsInMenuOrder) {
    const auto calendar = calendarIn("Europe/London");
    // Noon on the day London's clocks go back. The second preset must still hold the first instant
    // of 25 October, not `now` minus some number of hours.
    const Date now = local(calendar, 2025, 10, 26, 12);
    const auto presets = SpendWindow::presets(now, calendar);
    // Yesterday has no rolling form, since rolling windows end today. It is a fixed window whose
    // two dates are the same instant, and the interval widens it to the full day.
    const std::vector<SpendWindow> expected = {
        SpendWindow::rolling(1),  SpendWindow::fixed(local(calendar, 2025, 10, 25), local(calendar, 2025, 10, 25)),
        SpendWindow::rolling(7),  SpendWindow::rolling(14),
        SpendWindow::rolling(30),
    };
    EXPECT_EQ(presets, expected);
}

// Two windows are equal when they store the same values, not when they cover the same days.
// rolling(0) and rolling(1) both measure one day but differ, because the minimum of one is applied
// when a window is measured or encoded, not when it is built.
TEST(SpendWindow, equalityAndHashingAreStructural) {
    const Date a{700000000};
    // 86400 seconds after `a`.
    const Date b{700086400};
    EXPECT_EQ(SpendWindow::rolling(7), SpendWindow::week());
    EXPECT_NE(SpendWindow::rolling(0), SpendWindow::rolling(1)); // the payload is kept as given
    EXPECT_NE(SpendWindow::fixed(a, b), SpendWindow::fixed(b, a));
    // A difference of one millisecond is enough, so dates are not rounded before they are
    // compared.
    EXPECT_NE(SpendWindow::fixed(a, b), SpendWindow::fixed(a, b.addingTimeInterval(0.001)));
    // The accessors return the dates in the order they were given; putting them in order is left
    // to the interval.
    EXPECT_EQ(SpendWindow::fixed(a, b).from(), a);
    EXPECT_EQ(SpendWindow::fixed(a, b).to(), b);

    const std::hash<SpendWindow> hash;
    EXPECT_EQ(hash(SpendWindow::rolling(14)), hash(SpendWindow::fortnight()));
    // Equal windows must have equal hashes, or an unordered container could hold the same window
    // twice.
    EXPECT_EQ(hash(SpendWindow::fixed(a, b)), hash(SpendWindow::fixed(a, b)));
    std::unordered_set<SpendWindow> keys = {SpendWindow::week(), SpendWindow::rolling(7), SpendWindow::fixed(a, b),
                                            SpendWindow::fixed(b, a), SpendWindow::today()};
    // Five windows go in and four remain: week() and rolling(7) are equal, while the fixed range
    // and its reverse stay apart.
    EXPECT_EQ(keys.size(), 4u);
}

// --- JSON ---

// 2025-03-01T00:00:00Z and 2025-03-05T12:30:00Z.
constexpr Date marchFirst = Date::fromTimeIntervalSince1970(1740787200);
// Four days (345600 seconds) and twelve and a half hours (45000 seconds) after marchFirst.
constexpr Date marchFifth = Date::fromTimeIntervalSince1970(1741177800);

// Reads dates as ISO 8601 text. With this strategy a number in place of a date is a type mismatch,
// which the rejection test relies on.
JSONDecoder isoDecoder() {
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
    return decoder;
}

// Leaves sortedKeys alone, so keys come out in the order the window writes them, with "kind"
// first.
JSONEncoder isoEncoder() {
    JSONEncoder encoder;
    encoder.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::iso8601;
    return encoder;
}

// A bare whole number is a rolling window, and 7.0 counts as whole. Counts below one become one,
// and a missing or null count gives the month. The kind must be exactly "fixed" for the dates to
// matter: "Fixed" and "weekly" are read as rolling by their days. A fixed window lacking either
// date becomes the month, even when it has a day count.
TEST(SpendWindow, jsonDecodesLeniently) {
    const std::vector<std::pair<const char*, SpendWindow>> cases = {
        {"14", SpendWindow::rolling(14)},
        {"0", SpendWindow::rolling(1)},
        {"-3", SpendWindow::rolling(1)},
        {"7.0", SpendWindow::rolling(7)},
        {"{}", SpendWindow::month()},
        {R"({"days":0})", SpendWindow::rolling(1)},
        {R"({"days":-9})", SpendWindow::rolling(1)},
        {R"({"days":null})", SpendWindow::month()},
        {R"({"kind":null,"days":5})", SpendWindow::rolling(5)},
        {R"({"kind":"rolling","days":14})", SpendWindow::rolling(14)},
        {R"({"kind":"weekly","days":7})", SpendWindow::rolling(7)},
        {R"({"kind":"Fixed","days":3,"from":"2025-03-01T00:00:00Z","to":"2025-03-05T12:30:00Z"})",
         SpendWindow::rolling(3)},
        {R"({"kind":"fixed","from":"2025-03-01T00:00:00Z","to":"2025-03-05T12:30:00Z"})",
         SpendWindow::fixed(marchFirst, marchFifth)},
        // Kept in the order given.
        {R"({"kind":"fixed","from":"2025-03-05T12:30:00Z","to":"2025-03-01T00:00:00Z"})",
         SpendWindow::fixed(marchFifth, marchFirst)},
        {R"({"kind":"fixed","from":"2025-03-01T00:00:00Z"})", SpendWindow::month()},
        {R"({"kind":"fixed","from":"2025-03-01T00:00:00Z","to":null})", SpendWindow::month()},
        {R"({"kind":"fixed","days":7})", SpendWindow::month()},
        {R"({"kind":"rolling","days":3,"extra":true})", SpendWindow::rolling(3)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // Compared by stored value, so "0" has to decode to rolling(1) itself; a window still
        // holding zero would fail although it covers the same day.
        EXPECT_EQ(isoDecoder().decode<SpendWindow>(text), expected);
    }
}

// Leniency covers absent keys and unknown kinds, not values of the wrong type. A fraction fails
// differently by place: a bare 14.5 is a typeMismatch, but 7.5 under "days" is dataCorrupted. A
// date that is text but cannot be parsed is dataCorrupted too.
TEST(SpendWindow, jsonRejectsWrongTypesWithTheirPath) {
    // Inside a settings object, so the error names the key path the enclosing decoder reports.
    enum class Fails { typeMismatch, valueNotFound, dataCorrupted };
    // `path` is dotted from the outer object, so an error in the window itself reads "spendWindow"
    // and one in a member reads "spendWindow.days".
    struct Case {
        const char* window;
        const char* path;
        Fails fails;
    };
    const std::vector<Case> cases = {
        {"14.5", "spendWindow", Fails::typeMismatch},
        {"1e30", "spendWindow", Fails::typeMismatch},
        {R"("7")", "spendWindow", Fails::typeMismatch},
        {"true", "spendWindow", Fails::typeMismatch},
        {"[7]", "spendWindow", Fails::typeMismatch},
        {"null", "spendWindow", Fails::valueNotFound},
        {R"({"kind":5})", "spendWindow.kind", Fails::typeMismatch},
        {R"({"days":"7"})", "spendWindow.days", Fails::typeMismatch},
        {R"({"days":7.5})", "spendWindow.days", Fails::dataCorrupted},
        {R"({"kind":"fixed","from":"1 March","to":"2025-03-05T12:30:00Z"})", "spendWindow.from", Fails::dataCorrupted},
        {R"({"kind":"fixed","from":"2025-03-01T00:00:00Z","to":17})", "spendWindow.to", Fails::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        try {
            // The row's text is spliced in as raw JSON, so 14.5 becomes {"spendWindow":14.5}. The
            // map hands each value to the window's decoder without the settings' fallback, so the
            // error gets through.
            isoDecoder().decode<std::map<std::string, SpendWindow>>(std::string(R"({"spendWindow":)") + c.window + "}");
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            // All three predicates are checked on each error, so exactly one of them may be true.
            EXPECT_EQ(error.isTypeMismatch(), c.fails == Fails::typeMismatch) << error.debugDescription();
            EXPECT_EQ(error.isValueNotFound(), c.fails == Fails::valueNotFound) << error.debugDescription();
            EXPECT_EQ(error.isDataCorrupted(), c.fails == Fails::dataCorrupted) << error.debugDescription();
            EXPECT_EQ(error.codingPathText(), c.path);
        }
    }
}

// Encoding writes the day count with the minimum applied, so rolling(0) is read back as rolling(1)
// and does not survive a round trip unchanged. Fixed dates are written in the order stored,
// reversed or not.
TEST(SpendWindow, jsonEncodesAnObjectForEitherCase) {
    const std::vector<std::pair<SpendWindow, const char*>> cases = {
        {SpendWindow::rolling(0), R"({"kind":"rolling","days":1})"},
        {SpendWindow::rolling(-5), R"({"kind":"rolling","days":1})"},
        {SpendWindow::week(), R"({"kind":"rolling","days":7})"},
        {SpendWindow::fixed(marchFifth, marchFirst),
         R"({"kind":"fixed","from":"2025-03-05T12:30:00Z","to":"2025-03-01T00:00:00Z"})"},
    };
    for (const auto& [window, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isoEncoder().encode(window), text);
    }
    // Sorted keys, as the configuration file writes them.
    JSONEncoder sorted = isoEncoder();
    // Sorting moves "from" ahead of "kind", which the window otherwise writes first.
    sorted.sortedKeys = true;
    EXPECT_EQ(sorted.encode(SpendWindow::fixed(marchFirst, marchFifth)),
              R"({"from":"2025-03-01T00:00:00Z","kind":"fixed","to":"2025-03-05T12:30:00Z"})");
    // The number form keeps sub-second dates exactly.
    const auto precise = SpendWindow::fixed(Date{762000000.125}, Date{761900000.5});
    // Both coders use their default date form here. The fractions .125 and .5 are exact in binary,
    // so strict equality is fair, and the first date is the later one, so the order has to survive
    // as well.
    EXPECT_EQ(JSONDecoder().decode<SpendWindow>(JSONEncoder().encode(precise)), precise);
}

} // namespace
} // namespace tw
