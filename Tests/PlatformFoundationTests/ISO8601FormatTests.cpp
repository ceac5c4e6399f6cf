// The three JSON date forms, written and read back, including out-of-range and fractional input.
#include "Foundation/ISO8601Format.hpp"
#include "Foundation/RFC3339.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tw {
namespace {

using detail::RFC3339Fraction;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Checks the written text at whole-second edges, at both ends of the year range and for values
// that are not finite.
TEST(ISO8601Format, writesUTCFlooredToTheWholeSecond) {
    struct Case {
        double sinceReferenceDate;
        const char* text;
    };
    // Seconds count from the start of 2001 in UTC, so -978307200 is the Unix epoch, and
    // -978307200.25 floors to -978307201, the last second of 1969. The value -63114076800 lies two
    // days before year 1 and is clamped. The row ending in 599.9 shows that a fraction in the last
    // second does not spill into year 10000.
    const Case cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {0.999, "2001-01-01T00:00:00Z"},
        // The floor, not truncation: just before a whole second belongs to the second before.
        {-0.5, "2000-12-31T23:59:59Z"},
        {-1e-9, "2000-12-31T23:59:59Z"},
        {-978307200, "1970-01-01T00:00:00Z"},
        {-978307200.25, "1969-12-31T23:59:59Z"},
        {762'000'309.75, "2025-02-23T10:45:09Z"},
        {730'900'800, "2024-02-29T12:00:00Z"},
        {-63113904000, "0001-01-01T00:00:00Z"},
        {252'423'993'599.9, "9999-12-31T23:59:59Z"},
        // Out of the four-digit years the nearest end is written; NaN counts as the reference date.
        {-63114076800, "0001-01-01T00:00:00Z"},
        {1e300, "9999-12-31T23:59:59Z"},
        {inf, "9999-12-31T23:59:59Z"},
        {-inf, "0001-01-01T00:00:00Z"},
        {nan, "2001-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sinceReferenceDate);
        EXPECT_EQ(ISO8601Format::string(Date{c.sinceReferenceDate}), c.text);
    }
}

// One table for both readers: the strict one of our own files and the provider one, which differ
// only in fractional seconds.
TEST(ISO8601Format, readsInternetDateTimes) {
    struct Case {
        const char* text;
        std::optional<double> strict;  // seconds since 2001, or absent
        std::optional<double> lenient; // the same with fractions allowed
    };
    const std::optional<double> none;
    // An offset is subtracted from the local time: 11:30 at +02:00 and 06:00 at -03:30 are both
    // 09:30 UTC, so those rows share 794,050,200. Offsets stop at 23 hours and 59 minutes, and a
    // leap second is refused. The expected value for .999999999 is written as a sum because -1.0 +
    // 0.999999999 rounds to a different double than the literal -1e-9.
    const Case cases[] = {
        {"2001-01-01T00:00:00Z", 0, 0},
        {"2026-03-01T09:30:00Z", 794'050'200, 794'050'200},
        {"2026-03-01T11:30:00+02:00", 794'050'200, 794'050'200},
        {"2026-03-01T06:00:00-03:30", 794'050'200, 794'050'200},
        {"2026-03-01T09:30:00-00:00", 794'050'200, 794'050'200},
        {"2024-02-29T23:59:59Z", 730'943'999, 730'943'999},
        {"0001-01-01T00:00:00Z", -63113904000, -63113904000},
        {"9999-12-31T23:59:59Z", 252'423'993'599, 252'423'993'599},
        // Fractions: refused by the strict reader, kept whole by the lenient one.
        {"2001-01-01T00:00:00.5Z", none, 0.5},
        {"2001-01-01T00:00:00.123Z", none, 0.123},
        {"2000-12-31T23:59:59.999999999Z", none, -1.0 + 0.999999999},
        {"2001-01-01T00:00:00.000000000000000000001Z", none, 1e-21},
        {"2001-01-01T02:00:00.25+02:00", none, 0.25},
        {"2001-01-01T00:00:00.Z", none, none},
        {"2001-01-01T00:00:00,5Z", none, none},
        // Everything else is refused by both.
        {"", none, none},
        {"2026-03-01", none, none},
        {"2026-03-01t09:30:00Z", none, none},
        {"2026-03-01T09:30:00z", none, none},
        {"2026-03-01 09:30:00Z", none, none},
        {"2026-03-01T09:30Z", none, none},
        {"2026-03-01T09:30:00", none, none},
        {"2026-03-01T09:30:00+0200", none, none},
        {"2026-03-01T09:30:00+02", none, none},
        {"2026-03-01T09:30:00+24:00", none, none},
        {"2026-03-01T09:30:00+02:60", none, none},
        {"2026-03-01T09:30:00Z ", none, none},
        {" 2026-03-01T09:30:00Z", none, none},
        {"2026-03-01T09:30:00ZZ", none, none},
        {"+2026-03-01T09:30:00Z", none, none},
        {"0000-12-31T23:59:59Z", none, none},
        {"10000-01-01T00:00:00Z", none, none},
        {"2025-02-29T00:00:00Z", none, none},
        {"2025-04-31T00:00:00Z", none, none},
        {"2025-13-01T00:00:00Z", none, none},
        {"2025-00-10T00:00:00Z", none, none},
        {"2025-01-00T00:00:00Z", none, none},
        {"2025-01-01T24:00:00Z", none, none},
        {"2025-01-01T23:60:00Z", none, none},
        {"2016-12-31T23:59:60Z", none, none},
        {"2025-0a-01T00:00:00Z", none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto strict = ISO8601Format::parseInternetDateTime(c.text);
        const auto lenient = detail::parseRFC3339(c.text, RFC3339Fraction::allowed);
        // Presence is compared first and separately, so a text wrongly accepted or refused is
        // reported even though the value checks below are then skipped.
        EXPECT_EQ(strict.has_value(), c.strict.has_value());
        EXPECT_EQ(lenient.has_value(), c.lenient.has_value());
        if (strict && c.strict) {
            // Equality is exact, without a tolerance, so the reader must arrive at the very same
            // double as the table.
            EXPECT_EQ(strict->timeIntervalSinceReferenceDate, *c.strict);
        }
        if (lenient && c.lenient) {
            EXPECT_EQ(lenient->timeIntervalSinceReferenceDate, *c.lenient);
        }
    }
}

TEST(ISO8601Format, whatItWritesItReadsBack) {
    // Writing drops the fraction downwards, so the round trip yields the floor and not the input:
    // -0.5 is written as 23:59:59 of the day before and read back as -1. The first and last values
    // are the ends of the four-digit years.
    for (const double t : {-63113904000.0, -978307200.0, -0.5, 0.0, 794'050'200.75, 252'423'993'599.0}) {
        SCOPED_TRACE(t);
        const auto read = ISO8601Format::parseInternetDateTime(ISO8601Format::string(Date{t}));
        // A fatal check, because the value is dereferenced right after it.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->timeIntervalSinceReferenceDate, std::floor(t));
    }
}

TEST(ISO8601Format, civilDayArithmeticMatchesKnownDays) {
    struct Case {
        int64_t year;
        unsigned month;
        unsigned day;
        int64_t days;
    };
    // Days count from 1970-01-01, and 11323 days of 86,400 seconds give the 978,307,200 between
    // the two epochs. The rows for 1600 and 2000 cover century years that are leap years:
    // 2000-03-01 is 11017 only if 29 February is counted. Negative counts reach back to year 1 in
    // the Gregorian calendar extended backwards.
    const Case cases[] = {
        {1970, 1, 1, 0},    {1969, 12, 31, -1},      {2000, 3, 1, 11017},    {2001, 1, 1, 11323},
        {1, 1, 1, -719162}, {9999, 12, 31, 2932896}, {1600, 2, 29, -135081},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        // Each row is checked in both directions, so an error shared by the two conversions cannot
        // cancel out as it could in a bare round trip.
        EXPECT_EQ(detail::daysFromCivil(c.year, c.month, c.day), c.days);
        const auto civil = detail::civilFromDays(c.days);
        EXPECT_EQ(civil.year, c.year);
        EXPECT_EQ(civil.month, c.month);
        EXPECT_EQ(civil.day, c.day);
    }
}

} // namespace
} // namespace tw
