// Date patterns and relative texts in fixed locales and zones.
#include "Foundation/DateFormatter.hpp"
#include "Foundation/ISO8601Format.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Writes instants as text through DateFormatter and reads the text back, mostly with locale and
// zone pinned so that the machine's settings do not matter. One table drives both directions and a
// second lists texts that must be refused. Instants in the tables are ISO 8601 strings that dateAt
// turns into Date values. The remaining tests cover the current zone, user-locale forms, weekday
// initials and one formatter used by several threads. The pattern below quotes its commas and
// colons as literals and serves both tables.
const char* const httpDate = "EEE',' dd MMM yyyy HH':'mm':'ss zzz";

// One row serves both directions: date is written and must give text, then text is read and must
// give readsAs.
struct Case {
    const char* locale;
    const char* pattern;
    const char* zone;
    const char* date;
    const char* text;
    // What the text reads back as: the date itself when the pattern holds every field down to the
    // second, else the first instant the text names.
    const char* readsAs;
};

// Fields missing from a pattern come from midnight on 1 January 1970 in the row's zone, so "3 Mar"
// reads as 3 March 1970, at +01:00 because Britain kept that offset all that year. A weekday need
// not fit the filled-in year: "Sunday, 9 March" is accepted although that day was a Monday in
// 1970.
const Case cases[] = {
    // ICU's British abbreviation for September has four letters.
    {"en_GB", "d MMM yyyy", "Europe/London", "2025-09-07T12:00:00+01:00", "7 Sept 2025", "2025-09-07T00:00:00+01:00"},
    {"en_GB", "d MMM", "Europe/London", "2025-03-03T08:00:00Z", "3 Mar", "1970-03-03T00:00:00+01:00"},
    {"en_GB", "MMMM yyyy", "Europe/London", "2025-09-07T12:00:00+01:00", "September 2025", "2025-09-01T00:00:00+01:00"},
    {"en_GB", "EEEE d MMMM yyyy", "Europe/London", "2025-09-07T12:00:00+01:00", "Sunday 7 September 2025",
     "2025-09-07T00:00:00+01:00"},
    // The zone decides the day: 22:30 on the 6th in Santiago is already the 7th in UTC.
    {"en_US_POSIX", "yyyy-MM-dd", "America/Santiago", "2025-09-07T02:30:00Z", "2025-09-06",
     "2025-09-06T00:00:00-04:00"},
    {"en_US_POSIX", "yyyy-MM-dd", "UTC", "2025-09-07T02:30:00Z", "2025-09-07", "2025-09-07T00:00:00Z"},
    // A day whose midnight does not exist reads as its first instant.
    {"en_US_POSIX", "yyyyMMdd", "America/Santiago", "2025-09-07T12:00:00-03:00", "20250907",
     "2025-09-07T01:00:00-03:00"},
    // A day whose midnight occurs twice (01:00 +00 becomes 00:00 -01) reads as the first of them.
    {"en_US_POSIX", "yyyy-MM-dd", "Atlantic/Azores", "2025-10-26T12:00:00-01:00", "2025-10-26",
     "2025-10-26T00:00:00+00:00"},
    {"en_US_POSIX", "EEEE, d MMMM", "America/New_York", "2025-03-09T12:00:00-04:00", "Sunday, 9 March",
     "1970-03-09T00:00:00-05:00"},
    {"en_US_POSIX", "HH:mm", "America/Santiago", "2025-09-07T01:05:00-03:00", "01:05", "1970-01-01T01:05:00-03:00"},
    {"en_US_POSIX", httpDate, "GMT", "2015-10-21T07:28:00Z", "Wed, 21 Oct 2015 07:28:00 GMT", "2015-10-21T07:28:00Z"},
    {"en_US_POSIX", httpDate, "GMT", "2025-09-07T23:59:59Z", "Sun, 07 Sep 2025 23:59:59 GMT", "2025-09-07T23:59:59Z"},
};

TEST(DateFormatter, fixedPatternsWriteAndReadBack) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.pattern + "\" " + c.zone);
        const DateFormatter formatter(c.locale, c.pattern, TimeZone::named(c.zone));
        EXPECT_EQ(formatter.string(dateAt(c.date)), c.text);
        const auto read = formatter.date(c.text);
        // ASSERT ends the test here because the next line dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(read.has_value());
        // Both sides go through the same ISO formatter, so the offset a row is written with does
        // not matter and a mismatch prints as dates.
        EXPECT_EQ(ISO8601Format::string(*read), ISO8601Format::string(dateAt(c.readsAs)));
    }
}

TEST(DateFormatter, readingIsStrict) {
    struct Reject {
        const char* locale;
        const char* pattern;
        const char* text;
    };
    // Each text is close to a valid one: stray blanks, missing or extra fields, days that do not
    // exist (2025 is no leap year), a full month name where the pattern wants the short one, and
    // years just outside 1 to 9999.
    const Reject rejects[] = {
        {"en_GB", "d MMM yyyy", ""},
        {"en_GB", "d MMM yyyy", "7 Sept 2025 "},
        {"en_GB", "d MMM yyyy", " 7 Sept 2025"},
        {"en_GB", "d MMM yyyy", "7 Sept 2025x"},
        {"en_GB", "d MMM yyyy", "7 Sept"},
        {"en_GB", "d MMM yyyy", "31 Feb 2025"},
        {"en_GB", "d MMM yyyy", "7 September 2025"},
        {"en_US_POSIX", "yyyy-MM-dd", "2025-13-01"},
        {"en_US_POSIX", "yyyy-MM-dd", "2025-02-29"},
        {"en_US_POSIX", "yyyy-MM-dd", "2025-09-07T00:00:00Z"},
        {"en_US_POSIX", "yyyy-MM-dd", "2025/09/07"},
        {"en_US_POSIX", "yyyy-MM-dd", "0000-01-01"},
        {"en_US_POSIX", "yyyy-MM-dd", "10000-01-01"},
        {"en_US_POSIX", "yyyyMMdd", "20250230"},
        {"en_US_POSIX", "HH:mm", "24:00"},
        {"en_US_POSIX", "HH:mm", "12:60"},
        {"en_US_POSIX", httpDate, "Sun, 07 Sep 2025 23:59:59"},
        {"en_US_POSIX", httpDate, "Sun, 07 Sep 2025 25:00:00 GMT"},
        {"en_US_POSIX", httpDate, "Sunday, 07-Sep-25 23:59:59 GMT"},
    };
    for (const auto& r : rejects) {
        SCOPED_TRACE(std::string(r.pattern) + " <" + r.text + ">");
        // Reading in UTC rules out clock changes as the reason for a refusal.
        EXPECT_FALSE(DateFormatter(r.locale, r.pattern, TimeZone::utc()).date(r.text).has_value());
    }
}

TEST(DateFormatter, withoutAZoneFollowsTheCurrentZone) {
    // Built before any override is active, so the results below hold only if the zone is looked up
    // at each call and not stored at construction.
    const DateFormatter day("en_US_POSIX", "yyyy-MM-dd HH:mm");
    const Date instant = dateAt("2025-09-07T02:30:00Z");
    {
        // The inner block ends this override before the next begins. At -04:00, 02:30 UTC is 22:30
        // on the day before; in London, at +01:00, it is 03:30.
        TimeZone::ScopedOverride zone("America/Santiago");
        EXPECT_EQ(day.string(instant), "2025-09-06 22:30");
        EXPECT_EQ(day.date("2025-09-06 22:30"), instant);
    }
    TimeZone::ScopedOverride zone("Europe/London");
    EXPECT_EQ(day.string(instant), "2025-09-07 03:30");
}

TEST(DateFormatter, userLocaleFormsWriteSomething) {
    const Date instant = dateAt("2025-09-07T02:30:00Z");
    for (const auto& formatter : {DateFormatter::userStyle(DateFormatter::Style::medium, DateFormatter::Style::short_),
                                  DateFormatter::userStyle(DateFormatter::Style::none, DateFormatter::Style::short_),
                                  DateFormatter::userTemplate("dMMM", TimeZone::utc())}) {
        // The wording depends on the locale of the machine running the test, so only its presence
        // can be checked.
        EXPECT_FALSE(formatter.string(instant).empty());
    }
    // NaN names no instant, and the formatter must answer with empty text.
    EXPECT_EQ(DateFormatter("en_GB", "d MMM").string(Date{std::numeric_limits<double>::quiet_NaN()}), "");
}

TEST(DateFormatter, weekdayInitialsStartOnSundayInTheFormattersLocale) {
    const struct {
        const char* locale;
        std::vector<std::string> initials;
    } cases[] = {
        {"en_GB", {"S", "M", "T", "W", "T", "F", "S"}},
        {"de_DE", {"S", "M", "D", "M", "D", "F", "S"}},
        {"fr_FR", {"D", "L", "M", "M", "J", "V", "S"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The list starts on Sunday even for German and French, where the week starts on Monday,
        // so a calendar that shows Monday first has to rotate it. The pattern plays no part here.
        EXPECT_EQ(DateFormatter(c.locale, "d").veryShortStandaloneWeekdaySymbols(), c.initials);
    }
    // The user's locale (whatever the test machine sets) still gives all seven.
    EXPECT_EQ(DateFormatter::userStyle(DateFormatter::Style::none, DateFormatter::Style::none)
                  .veryShortStandaloneWeekdaySymbols()
                  .size(),
              7U);
}

// Each thread must use its own ICU formatter: a shared one corrupts results under load.
TEST(DateFormatter, oneValueServesManyThreads) {
    const DateFormatter formatter("en_GB", "EEEE d MMMM yyyy", TimeZone::named("Europe/London"));
    std::vector<Date> days;
    std::vector<std::string> expected;
    for (int i = 0; i < 400; ++i) {
        // Steps of 24 hours from midnight UTC fall at 00:00 or 01:00 in London, so the clock
        // changes neither skip nor repeat a day, and all 400 texts differ.
        days.push_back(dateAt("2025-01-01T00:00:00Z").addingTimeInterval(86400.0 * i));
        // The expected texts are made on one thread before the others start, so they are free of
        // any interference.
        expected.push_back(formatter.string(days.back()));
    }
    // Each thread counts in its own element, so no lock is needed; the totals are read only after
    // the joins.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            // With four threads the stride is three, so threads 0 and 3 walk almost the same
            // indexes (0, 3, 6 and 3, 6, 9) and format the same days, while threads 1 and 2 cover
            // the rest.
            for (size_t i = t; i < days.size(); i += failures.size() - 1) {
                const std::string text = formatter.string(days[i]);
                const auto back = formatter.date(text);
                // The pattern has no time of day, so reading returns the start of the day and not
                // days[i]; the round trip is therefore compared as text. Testing back first keeps
                // an empty result from being dereferenced.
                if (text != expected[i] || !back || formatter.string(*back) != text) {
                    ++failures[t];
                }
            }
        });
    }
    // The threads use local variables by reference, and destroying a std::thread that was not
    // joined ends the program.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
} // namespace tw
