// Named zones, offsets and the test override of the current zone.
#include "Foundation/TimeZone.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace tw {
namespace {

using test::dateAt;

TEST(TimeZone, namedKnowsOnlyZonesICUKnows) {
    for (const char* known : {"UTC", "GMT", "Europe/London", "America/Santiago", "GMT+05:30"}) {
        SCOPED_TRACE(known);
        const auto zone = TimeZone::named(known);
        ASSERT_TRUE(zone.has_value());
        EXPECT_EQ(zone->identifier(), known);
    }
    for (const char* unknown : {"", "Nowhere/Else", "utc", "Europe/London "}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(TimeZone::named(unknown).has_value());
    }
}

TEST(TimeZone, databaseNameOnlyForDatabaseZones) {
    for (const char* listed : {"UTC", "Europe/London", "America/Los_Angeles", "Asia/Calcutta"}) {
        SCOPED_TRACE(listed);
        EXPECT_EQ(TimeZone::named(listed)->databaseName(), listed);
    }
    // A bare offset is no zone a service can look up.
    EXPECT_EQ(TimeZone::named("GMT+05:30")->databaseName(), std::nullopt);
}

TEST(TimeZone, secondsFromGMTFollowDaylightSaving) {
    struct Case {
        const char* zone;
        const char* at;
        int expected;
    };
    const Case cases[] = {
        {"Europe/London", "2025-01-15T12:00:00Z", 0},
        {"Europe/London", "2025-07-15T12:00:00Z", 3600},
        // The instant the clocks go forward belongs to the new offset.
        {"Europe/London", "2025-03-30T01:00:00Z", 3600},
        {"Europe/London", "2025-03-30T00:59:59Z", 0},
        {"America/Santiago", "2025-07-01T12:00:00Z", -4 * 3600},
        {"America/Santiago", "2025-12-01T12:00:00Z", -3 * 3600},
        {"America/New_York", "2025-03-09T07:00:00Z", -4 * 3600},
        {"UTC", "2025-07-15T12:00:00Z", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.at);
        EXPECT_EQ(TimeZone::named(c.zone)->secondsFromGMT(dateAt(c.at)), c.expected);
    }
    const Date nan{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(TimeZone::named("America/Santiago")->secondsFromGMT(nan), -4 * 3600);
}

TEST(TimeZone, scopedOverrideNestsAndRestores) {
    const TimeZone before = TimeZone::current();
    {
        TimeZone::ScopedOverride outer("America/Santiago");
        EXPECT_EQ(TimeZone::current().identifier(), "America/Santiago");
        {
            TimeZone::ScopedOverride inner(*TimeZone::named("Europe/London"));
            EXPECT_EQ(TimeZone::current().identifier(), "Europe/London");
        }
        EXPECT_EQ(TimeZone::current().identifier(), "America/Santiago");
    }
    EXPECT_EQ(TimeZone::current(), before);
    EXPECT_THROW(TimeZone::ScopedOverride("Nowhere/Else"), std::invalid_argument);
    EXPECT_EQ(TimeZone::current(), before);
}

// Restores TZ and the detected zone so later tests in this process see the test environment.
struct ScopedTZ {
    std::optional<std::string> saved;
    explicit ScopedTZ(const char* value) {
        if (const char* old = std::getenv("TZ")) {
            saved = old;
        }
        ::setenv("TZ", value, 1);
    }
    ~ScopedTZ() {
        if (saved) {
            ::setenv("TZ", saved->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        TimeZone::resetSystemTimeZone();
    }
};

TEST(TimeZone, currentDetectsTheHostZoneAndChecksForChangesAtMostOnceAMinute) {
    ScopedTZ tz("Asia/Tokyo");
    TimeZone::resetSystemTimeZone();
    EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");

    // A change is noticed at the next check, not at every call: detection reads files.
    ::setenv("TZ", "Europe/Paris", 1);
    EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");
    TimeZone::resetSystemTimeZone();
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/Paris");

    // A host setting no zone database knows behaves as UTC rather than failing.
    ::setenv("TZ", "Nowhere/Else", 1);
    TimeZone::resetSystemTimeZone();
    EXPECT_EQ(TimeZone::current().secondsFromGMT(dateAt("2025-07-15T12:00:00Z")), 0);
}

} // namespace
} // namespace tw
