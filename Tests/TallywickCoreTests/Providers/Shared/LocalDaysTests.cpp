// Local calendar days and label totals, the shared arithmetic of the daily cost providers.
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tw {
namespace {

using detail::LocalDays;
using test::calendarIn;
using test::dateAt;

// Checks day arithmetic on instants where a fixed 24-hour step would go wrong, then the totals
// built on top of it. One table drives window, windowStart, today and daysBetween, so the four
// have to agree on every row. Day keys are checked in both directions, and add files amounts under
// the start of their local day, which series then looks up for the days that window returned.
// LabelTotals is separate and depends on the order in which labels are added.
std::vector<Date> dates(std::initializer_list<const char*> texts) {
    std::vector<Date> out;
    for (const char* text : texts) {
        out.push_back(dateAt(text));
    }
    return out;
}

TEST(LocalDays, windowsEndTodayOldestFirstAcrossZoneChanges) {
    struct Row {
        const char* name;
        const char* zone;
        const char* now;
        int64_t count;
        std::vector<Date> expected;
    };
    const Row rows[] = {
        // Santiago skips the midnight of 7 September 2025: that day starts at 01:00.
        {"Santiago, the day after the skipped midnight", "America/Santiago", "2025-09-08T10:00:00-03:00", 3,
         dates({"2025-09-06T00:00:00-04:00", "2025-09-07T01:00:00-03:00", "2025-09-08T00:00:00-03:00"})},
        // From a today that began at 01:00, a plain wall-clock step would land an hour into the
        // earlier days.
        {"Santiago, on the skipped day", "America/Santiago", "2025-09-07T12:00:00-03:00", 3,
         dates({"2025-09-05T00:00:00-04:00", "2025-09-06T00:00:00-04:00", "2025-09-07T01:00:00-03:00"})},
        // London springs forward on 29 March 2026: a 23-hour day inside the window counts once.
        {"London, spring change inside", "Europe/London", "2026-03-30T12:00:00+01:00", 4,
         dates({"2026-03-27T00:00:00Z", "2026-03-28T00:00:00Z", "2026-03-29T00:00:00Z", "2026-03-30T00:00:00+01:00"})},
        {"London, autumn change inside", "Europe/London", "2026-10-26T08:00:00Z", 3,
         dates({"2026-10-24T00:00:00+01:00", "2026-10-25T00:00:00+01:00", "2026-10-26T00:00:00Z"})},
        // West of UTC the local day is still the previous UTC date in the evening.
        {"Los Angeles evening", "America/Los_Angeles", "2026-09-18T02:30:00Z", 2,
         dates({"2026-09-16T00:00:00-07:00", "2026-09-17T00:00:00-07:00"})},
        {"a count of 0 is one day", "America/Los_Angeles", "2026-09-18T02:30:00Z", 0,
         dates({"2026-09-17T00:00:00-07:00"})},
        {"a negative count is one day", "Europe/London", "2026-03-30T12:00:00+01:00", -5,
         dates({"2026-03-30T00:00:00+01:00"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LocalDays days(calendarIn(row.zone));
        const Date now = dateAt(row.now);
        EXPECT_EQ(days.window(now, row.count), row.expected);
        EXPECT_EQ(days.windowStart(now, row.count), row.expected.front());
        EXPECT_EQ(days.today(now), row.expected.back());
        // The distance is counted in calendar days, not in elapsed hours. In the London spring row
        // the midnights of 27 and 30 March are only 71 hours apart, yet the four listed days must
        // give 3. A window of one day gives 0.
        EXPECT_EQ(days.daysBetween(row.expected.front(), now), static_cast<int64_t>(row.expected.size()) - 1);
    }
}

TEST(LocalDays, theDayOfAnInstantAndStepsBetweenDays) {
    const LocalDays london(calendarIn("Europe/London"));
    // 23:30 UTC on the day of the spring change is already the next local day.
    EXPECT_EQ(london.dayOf(dateAt("2026-03-29T23:30:00Z")), dateAt("2026-03-30T00:00:00+01:00"));
    // One second before the clocks change at 01:00 UTC, the day still starts at its winter
    // midnight.
    EXPECT_EQ(london.dayOf(dateAt("2026-03-29T00:59:59Z")), dateAt("2026-03-29T00:00:00Z"));
    // Going back 24 hours from the midnight of 30 March would land at 23:00 on the 28th, because
    // the 29th has only 23 hours. The step has to be made on the calendar.
    EXPECT_EQ(london.daysBefore(dateAt("2026-03-30T15:00:00+01:00"), 1), dateAt("2026-03-29T00:00:00Z"));
    // A negative count steps forward, here from the 28th over the short day to the 30th, whose
    // midnight already has the summer offset.
    EXPECT_EQ(london.daysBefore(dateAt("2026-03-28T15:00:00Z"), -2), dateAt("2026-03-30T00:00:00+01:00"));

    const LocalDays losAngeles(calendarIn("America/Los_Angeles"));
    // Los Angeles is seven hours behind UTC in September, so these two instants are the last
    // second of the 17th and the first of the 18th. Midnight belongs to the day it opens.
    EXPECT_EQ(losAngeles.dayOf(dateAt("2026-09-18T06:59:59Z")), dateAt("2026-09-17T00:00:00-07:00"));
    EXPECT_EQ(losAngeles.dayOf(dateAt("2026-09-18T07:00:00Z")), dateAt("2026-09-18T00:00:00-07:00"));

    // Days the calendar cannot form are absent.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(london.dayOf(Date{nan}).has_value());
    EXPECT_TRUE(std::isnan(london.today(Date{nan}).timeIntervalSinceReferenceDate)) << "an unformable now stays itself";
    // On the last day of year 9999 a step forward has no result, while a step back still works.
    const Date last = dateAt("9999-12-31T12:00:00Z");
    EXPECT_FALSE(london.daysBefore(last, -1).has_value());
    EXPECT_EQ(london.daysBefore(last, 1), dateAt("9999-12-30T00:00:00Z"));
    // A window longer than the calendar's days starts today rather than looping over days that
    // cannot exist.
    EXPECT_EQ(london.windowStart(dateAt("2026-09-18T12:00:00Z"), std::numeric_limits<int64_t>::max()),
              dateAt("2026-09-18T00:00:00+01:00"));
    // The smallest int64_t has no positive counterpart, so negating it would overflow. The call
    // must give no value instead.
    EXPECT_FALSE(london.daysBefore(dateAt("2026-09-18T12:00:00Z"), std::numeric_limits<int64_t>::min()).has_value());
}

TEST(LocalDays, dayKeysBothWays) {
    struct Row {
        const char* zone;
        const char* instant;
        const char* dashed;
        const char* compact;
        const char* dayStart;
    };
    const Row rows[] = {
        {"America/Santiago", "2025-09-07T12:00:00-03:00", "2025-09-07", "20250907", "2025-09-07T01:00:00-03:00"},
        {"Europe/London", "2026-03-29T23:30:00Z", "2026-03-30", "20260330", "2026-03-30T00:00:00+01:00"},
        {"America/Los_Angeles", "2026-01-01T03:00:00Z", "2025-12-31", "20251231", "2025-12-31T00:00:00-08:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.instant);
        const LocalDays days(calendarIn(row.zone));
        // Keys name the local day, not the UTC one: 23:30 UTC on 29 March is keyed as the 30th in
        // London, and 03:00 UTC on New Year's Day is still 31 December in Los Angeles.
        EXPECT_EQ(days.dashedKey(dateAt(row.instant)), row.dashed);
        EXPECT_EQ(days.compactKey(dateAt(row.instant)), row.compact);
        // Reading a key gives the start of the day, not the instant the key was made from. For
        // Santiago that is 01:00, since the day has no midnight.
        EXPECT_EQ(days.dayFromDashedKey(row.dashed), dateAt(row.dayStart));
        EXPECT_EQ(days.dayFromCompactKey(row.compact), dateAt(row.dayStart));
    }

    const LocalDays days(calendarIn("Europe/London"));
    // The whole text must be one real date in this exact form. An impossible day, a blank on
    // either side, a trailing time or the compact form is refused rather than partly read.
    for (const char* bad : {"", "2026-02-30", "2026-09-18x", " 2026-09-18", "2026-09-18 ", "18-09-2026", "20260918",
                            "2026-09-18T00:00:00Z"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(days.dayFromDashedKey(bad).has_value());
    }
    // Exactly eight digits are required. "+2026091" has the right length, so a check of length
    // alone would let the sign through.
    for (const char* bad : {"", "20260230", "2026091", "202609180", "+2026091", "2026-09-18", "2026091x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(days.dayFromCompactKey(bad).has_value());
    }
    // An instant without a day has the empty key, which both readers above refuse.
    EXPECT_EQ(days.dashedKey(Date{std::numeric_limits<double>::infinity()}), "");
}

TEST(LocalDays, sumsPerDayMakeADailySeriesWithQuietDays) {
    const LocalDays days(calendarIn("Europe/London"));
    LocalDays::Sums sums;
    // Two hours of one local day, one of them before midnight UTC.
    EXPECT_TRUE(days.add(sums, dateAt("2026-03-29T23:30:00Z"), 1.5));
    // Joins the 1.5 above under 30 March, which makes the 3.5 expected in the last entry of the
    // series.
    EXPECT_TRUE(days.add(sums, dateAt("2026-03-30T10:00:00+01:00"), 2));
    EXPECT_TRUE(days.add(sums, dateAt("2026-03-28T12:00:00Z"), 4));
    // Outside the window: kept in the sums, absent from the series.
    EXPECT_TRUE(days.add(sums, dateAt("2026-03-01T12:00:00Z"), 100));
    // No local day can be formed for this instant, so add reports false.
    EXPECT_FALSE(days.add(sums, Date{std::numeric_limits<double>::quiet_NaN()}, 7));

    // The window fixes the length and order of the series. 29 March has no sum and still gets an
    // entry of 0, so quiet days do not close up.
    const auto series = LocalDays::series(days.window(dateAt("2026-03-30T12:00:00+01:00"), 3), sums);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0], (DailySpend{dateAt("2026-03-28T00:00:00Z"), 4, 0, std::nullopt}));
    EXPECT_EQ(series[1], (DailySpend{dateAt("2026-03-29T00:00:00Z"), 0, 0, std::nullopt}));
    EXPECT_EQ(series[2], (DailySpend{dateAt("2026-03-30T00:00:00+01:00"), 3.5, 0, std::nullopt}));
    // The lookup is for that one day. A sum from 1 March onwards would give 107.5, and a day
    // without an entry gives 0.
    EXPECT_EQ(LocalDays::sum(sums, dateAt("2026-03-01T00:00:00Z")), 100);
    EXPECT_EQ(LocalDays::sum(sums, dateAt("2026-03-02T00:00:00Z")), 0);
}

TEST(LocalDays, followsTheSharedCalendarZone) {
    // The override has to be in place before LocalDays is built without a calendar, and it lasts
    // until the end of the test.
    const TimeZone::ScopedOverride zone("America/Santiago");
    EXPECT_EQ(LocalDays().today(dateAt("2025-09-07T12:00:00-03:00")), dateAt("2025-09-07T01:00:00-03:00"));
}

TEST(LabelTotals, leaderIsTheLargestAndTiesGoToTheFirstMet) {
    detail::LabelTotals totals;
    EXPECT_FALSE(totals.top().has_value());
    totals.add("zeta", 2);
    totals.add("alpha", 1);
    // Brings alpha level with zeta at 2. Picking the leader by name would now choose alpha, which
    // the next check rules out.
    totals.add("alpha", 1);
    EXPECT_EQ(totals.top(), "zeta") << "a tie keeps the label met first, whatever its name";
    // Alpha reaches 2.5 and leads, because only a strictly larger total displaces the label met
    // first.
    totals.add("alpha", 0.5);
    EXPECT_EQ(totals.top(), "alpha");
    EXPECT_EQ(totals.total("alpha"), 2.5);
    // A label never added has no total, which differs from a total of 0.
    EXPECT_FALSE(totals.total("beta").has_value());
    // An empty label and a negative amount are kept like others, and a new label goes to the end
    // of the entries.
    totals.add("", -10);
    EXPECT_EQ(totals.entries().back(), (std::pair<std::string, double>{"", -10}));
}

} // namespace
} // namespace tw
