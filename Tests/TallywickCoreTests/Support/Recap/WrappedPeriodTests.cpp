// The recap's periods: their spend windows (clipped to today), titles and the list of recent months.
#include "Support/Recap/WrappedPeriod.hpp"

#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::dateAt;

// Checks how a WrappedPeriod turns into a spend window and a title. A period holds no clock: the
// current moment and the calendar are passed in at each call, so the same period can read as
// running at one moment and as finished at another. The tests use fixed moments and a London
// calendar, whose summer time separates local days from UTC days for part of the year.
Calendar london() {
    return Calendar(*TimeZone::named("Europe/London"));
}

// Moments are kept as text with their offset and parsed in the loop. Both from and to are the
// start of a local day, and to names the last day included rather than the day after it.
struct WindowCase {
    const char* name;
    const char* now;
    WrappedPeriod period;
    const char* from;
    const char* to;
    const char* title;
};

TEST(WrappedPeriod, windowsEndNoLaterThanTodayAndTitlesNameThePeriod) {
    // On 15 March the running month ends at the start of the 15th, while a finished month keeps
    // its own last day, such as 29 February in 2024. In the row for 31 March the two ends have
    // different offsets, because the clocks change within the month.
    const WindowCase cases[] = {
        {"this month", "2026-03-15T10:00:00Z", WrappedPeriod::month(2026, 3), "2026-03-01T00:00:00Z",
         "2026-03-15T00:00:00Z", "March so far"},
        {"last month", "2026-03-15T10:00:00Z", WrappedPeriod::month(2026, 2), "2026-02-01T00:00:00Z",
         "2026-02-28T00:00:00Z", "February 2026"},
        {"leap February", "2026-03-15T10:00:00Z", WrappedPeriod::month(2024, 2), "2024-02-01T00:00:00Z",
         "2024-02-29T00:00:00Z", "February 2024"},
        {"December ends in the year", "2026-03-15T10:00:00Z", WrappedPeriod::month(2025, 12), "2025-12-01T00:00:00Z",
         "2025-12-31T00:00:00Z", "December 2025"},
        {"last day of the month is today", "2026-03-31T22:30:00+01:00", WrappedPeriod::month(2026, 3),
         "2026-03-01T00:00:00Z", "2026-03-31T00:00:00+01:00", "March so far"},
        {"this year", "2026-03-15T10:00:00Z", WrappedPeriod::year(2026), "2026-01-01T00:00:00Z", "2026-03-15T00:00:00Z",
         "2026 so far"},
        {"last year", "2026-03-15T10:00:00Z", WrappedPeriod::year(2025), "2025-01-01T00:00:00Z", "2025-12-31T00:00:00Z",
         "2025"},
        {"summer month in local time", "2025-09-18T12:00:00+01:00", WrappedPeriod::month(2025, 7),
         "2025-07-01T00:00:00+01:00", "2025-07-31T00:00:00+01:00", "July 2025"},
    };
    const Calendar calendar = london();
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpendWindow window = c.period.window(dateAt(c.now), calendar);
        // Checked first, since the two ends are read from a fixed window and not a rolling one.
        ASSERT_TRUE(window.isFixed());
        EXPECT_EQ(window.from(), dateAt(c.from));
        EXPECT_EQ(window.to(), dateAt(c.to));
        EXPECT_EQ(c.period.title(dateAt(c.now), calendar), c.title);
    }
}

// This period has no dates of its own. The leap day and the last day of 1999 give the same rolling
// window and title.
TEST(WrappedPeriod, todayIsTheRollingDayWhateverTheDate) {
    const Calendar calendar = london();
    for (const char* now : {"2026-03-15T10:00:00Z", "2024-02-29T23:59:00Z", "1999-12-31T00:00:00Z"}) {
        EXPECT_EQ(WrappedPeriod::today().window(dateAt(now), calendar), SpendWindow::today());
        EXPECT_EQ(WrappedPeriod::today().title(dateAt(now), calendar), "Today");
    }
}

TEST(WrappedPeriod, monthNamesClampOutOfRangeMonths) {
    const Calendar calendar = london();
    const Date now = dateAt("2026-03-15T10:00:00Z");
    // Month 0 becomes January and month 13 December of the same year; 13 does not roll over into
    // January 2026.
    EXPECT_EQ(WrappedPeriod::month(2025, 0).title(now, calendar), "January 2025");
    EXPECT_EQ(WrappedPeriod::month(2025, 13).title(now, calendar), "December 2025");
    EXPECT_EQ(WrappedPeriod::month(2026, 3).title(dateAt("2025-03-15T10:00:00Z"), calendar), "March 2026")
        << "the same month of another year is named with its year";
}

TEST(WrappedPeriod, thisMonthAndYearFollowTheCalendarZone) {
    const Calendar calendar = london();
    // 23:30 UTC on 31 March is already 1 April in London summer time.
    const Date now = dateAt("2026-03-31T23:30:00Z");
    EXPECT_EQ(WrappedPeriod::thisMonth(now, calendar), WrappedPeriod::month(2026, 4));
    // 23:30 at five hours behind UTC is 04:30 on 1 January in London, so the year is already 2026.
    EXPECT_EQ(WrappedPeriod::thisYear(dateAt("2025-12-31T23:30:00-05:00"), calendar), WrappedPeriod::year(2026));
}

TEST(WrappedPeriod, recentMonthsRunBackTwelveMonthsAcrossTheYear) {
    // The list starts with the running month and goes back, so twelve entries from March 2026 end
    // at April 2025.
    const std::vector<WrappedPeriod> months = WrappedPeriod::recentMonths(dateAt("2026-03-31T10:00:00Z"), london());
    const std::vector<WrappedPeriod> expected = {
        WrappedPeriod::month(2026, 3),  WrappedPeriod::month(2026, 2),  WrappedPeriod::month(2026, 1),
        WrappedPeriod::month(2025, 12), WrappedPeriod::month(2025, 11), WrappedPeriod::month(2025, 10),
        WrappedPeriod::month(2025, 9),  WrappedPeriod::month(2025, 8),  WrappedPeriod::month(2025, 7),
        WrappedPeriod::month(2025, 6),  WrappedPeriod::month(2025, 5),  WrappedPeriod::month(2025, 4),
    };
    EXPECT_EQ(months, expected) << "31 March minus one month is February, not March again";
}

TEST(WrappedPeriod, equalityAndHashingGoByCaseAndPayload) {
    EXPECT_EQ(WrappedPeriod::month(2026, 3), WrappedPeriod::month(2026, 3));
    EXPECT_NE(WrappedPeriod::month(2026, 3), WrappedPeriod::month(2025, 3));
    // A month numbered 0 must still differ from the plain year, so the kind of period has to be
    // compared as well as the numbers.
    EXPECT_NE(WrappedPeriod::year(2026), WrappedPeriod::month(2026, 0));
    // Equal periods must hash alike to work as keys in unordered containers. Different periods may
    // share a hash, so that is not checked.
    EXPECT_EQ(std::hash<WrappedPeriod>{}(WrappedPeriod::year(2026)),
              std::hash<WrappedPeriod>{}(WrappedPeriod::year(2026)));
}

} // namespace
} // namespace tw
