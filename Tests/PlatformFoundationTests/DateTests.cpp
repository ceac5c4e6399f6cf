// Dates, intervals and the pinned clock.
#include "Foundation/Clock.hpp"
#include "Foundation/Date.hpp"
#include "Support/CommaLocale.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace tw {
namespace {

TEST(Date, convertsBetweenEpochsExactly) {
    // The .25 has an exact binary form, so the shift between epochs loses nothing and plain
    // equality can be used: 1,700,000,000.25 becomes 721,692,800.25.
    const Date d = Date::fromTimeIntervalSince1970(1'700'000'000.25);
    EXPECT_EQ(d.timeIntervalSince1970(), 1'700'000'000.25);
    EXPECT_EQ(d.timeIntervalSinceReferenceDate, 1'700'000'000.25 - 978'307'200.0);
    EXPECT_EQ(Date::fromTimeIntervalSince1970(978'307'200.0), Date{});
}

TEST(DateInterval, containsBothEnds) {
    const DateInterval interval(Date{100}, 50);
    EXPECT_TRUE(interval.contains(Date{100}));
    EXPECT_TRUE(interval.contains(Date{150}));
    // The second argument is a duration, so the end is 100 + 50 = 150, and a point just past
    // either end falls outside.
    EXPECT_FALSE(interval.contains(Date{150.0001}));
    EXPECT_FALSE(interval.contains(Date{99.9999}));
}

TEST(Clock, overrideNestsAndRestores) {
    {
        Clock::ScopedOverride outer(Date{10});
        EXPECT_EQ(Clock::now(), Date{10});
        {
            Clock::ScopedOverride inner(Date{20});
            // Only the inner override moves, from 20 to 25; the outer one must still read 10 once
            // the inner scope ends.
            inner.advance(5);
            EXPECT_EQ(Date::now(), Date{25});
        }
        EXPECT_EQ(Clock::now(), Date{10});
    }
    // With both overrides gone real time shows again. 7e8 seconds after 2001 falls in early 2023,
    // so a leftover 10 or 25 would fail here.
    EXPECT_GT(Clock::now().timeIntervalSinceReferenceDate, 7e8);
}

TEST(CommaLocale, switchesTheProcessDecimalSeparator) {
    if (auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    test::CommaLocale::run([] {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1,5");
    });
}

} // namespace
} // namespace tw
