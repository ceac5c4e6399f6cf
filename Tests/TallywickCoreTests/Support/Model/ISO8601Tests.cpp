// The whole-second ISO 8601 form used by the stored files.
#include "Support/Model/ISO8601.hpp"

#include "Foundation/ISO8601Format.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/CommaLocale.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using test::dateAt;

// One row: text is parsed while zone is the overridden time zone. The expected date is written as
// text with its own offset, which dateAt turns into a date, so it does not depend on zone. An
// absent value means parse must return nothing.
struct Case {
    const char* zone;
    std::string text;
    std::optional<const char*> expected; // RFC 3339 text of the date, or absent
};

// The offset is subtracted: 16:05:09+02:00 is 14:05:09Z. 1741010709123 is above 1e12, so it is
// read as 1741010709.123 seconds. Santiago's 2025-09-07 begins at 01:00 because its midnight is
// skipped.
std::vector<Case> cases() {
    const std::optional<const char*> none;
    return {
        {"UTC", "2025-03-03T14:05:09Z", "2025-03-03T14:05:09Z"},
        {"UTC", "2025-03-03T16:05:09+02:00", "2025-03-03T14:05:09Z"},
        {"UTC", "2025-03-03T14:05:09.123Z", "2025-03-03T14:05:09.123Z"},
        {"UTC", "2025-03-03T14:05:09.123456+01:00", "2025-03-03T13:05:09.123456Z"},
        // Trimmed first, Unicode blanks included.
        {"UTC", "  2025-03-03T14:05:09Z\n", "2025-03-03T14:05:09Z"},
        {"UTC", "\t\r\n2025-03-03T14:05:09Z\u00a0\u2028", "2025-03-03T14:05:09Z"},
        {"UTC", "", none},
        {"UTC", " \n\t ", none},
        {"UTC", "\u3000", none},
        // A bare day is its first instant in the user's zone, not UTC midnight.
        {"America/New_York", "2025-03-03", "2025-03-03T00:00:00-05:00"},
        {"America/Santiago", "2025-09-07", "2025-09-07T01:00:00-03:00"},
        {"Europe/London", " 2025-03-30 ", "2025-03-30T00:00:00Z"},
        {"UTC", "2025-02-29", none},
        {"UTC", "2025-3-3", none},
        // Numbers: seconds since 1970, or milliseconds above 1e12.
        {"UTC", "1741010709", "2025-03-03T14:05:09Z"},
        {"UTC", "1741010709.5", "2025-03-03T14:05:09.5Z"},
        {"UTC", "1741010709123", "2025-03-03T14:05:09.123Z"},
        {"UTC", "1000000000001", "2001-09-09T01:46:40.001Z"},
        {"UTC", "-1", "1969-12-31T23:59:59Z"},
        {"UTC", "0x10", "1970-01-01T00:00:16Z"},
        {"UTC", "+60", "1970-01-01T00:01:00Z"},
        {"UTC", " 1741010709 ", "2025-03-03T14:05:09Z"},
        // 1e12 itself is seconds, far beyond the year 9999.
        {"UTC", "1e12", none},
        {"UTC", "-62135596801", none},
        {"UTC", "-62135596800", "0001-01-01T00:00:00Z"},
        {"UTC", "253402300799", "9999-12-31T23:59:59Z"},
        {"UTC", "253402300800", none},
        {"UTC", "nan", none},
        {"UTC", "inf", none},
        {"UTC", "-infinity", none},
        {"UTC", "1e999", none},
        {"UTC", "1741010709,5", none},
        {"UTC", "yesterday", none},
        {"UTC", "2025-03-03T14:05:09z", none},
        {"UTC", "2025-03-03 14:05:09", none},
        {"UTC", "0000-01-01T00:00:00Z", none},
    };
}

void checkTable() {
    for (const auto& c : cases()) {
        SCOPED_TRACE(std::string(c.zone) + " <" + c.text + ">");
        // Must stay a named local: an unnamed temporary would be destroyed before parse runs.
        TimeZone::ScopedOverride zone(c.zone);
        const auto parsed = ISO8601::parse(c.text);
        // A mismatch returns from checkTable, so later rows are not run. Passing it also makes the
        // dereference of expected below valid, since both sides are then present.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            // Milliseconds are divided before the epochs are shifted, so allow for the last bit.
            EXPECT_NEAR(parsed->timeIntervalSinceReferenceDate, dateAt(*c.expected).timeIntervalSinceReferenceDate,
                        1e-6);
        }
    }
}

TEST(ISO8601, parseTriesEachReadingInTurn) {
    checkTable();
    EXPECT_FALSE(ISO8601::parse(std::nullopt).has_value());
}

// The point must remain the decimal separator here: "1741010709.5" still parses and "1741010709,5"
// is still refused.
TEST(ISO8601, parseIsTheSameUnderACommaLocale) {
    if (auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    test::CommaLocale::run(checkTable);
}

// The Santiago override shows that the output ignores the user's zone: 11:05:09.999-03:00 is
// 14:05:09.999Z, and the fraction is dropped, not rounded up.
TEST(ISO8601, stringIsWholeSecondsInUTC) {
    TimeZone::ScopedOverride zone("America/Santiago");
    EXPECT_EQ(ISO8601::string(dateAt("2025-03-03T11:05:09.999-03:00")), "2025-03-03T14:05:09Z");
    // A quarter second before the reference date, 2001-01-01T00:00:00Z, must round down to the
    // previous second. Cutting toward zero would print the reference date itself.
    EXPECT_EQ(ISO8601::string(Date{-0.25}), "2000-12-31T23:59:59Z");
}

} // namespace
} // namespace tw
