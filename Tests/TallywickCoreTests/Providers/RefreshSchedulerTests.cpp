// When each account is due: floors, jitter, back-off and cool-downs.
#include "Providers/RefreshScheduler.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Sets only the floor and leaves the other fields at their defaults, so a row's result can't
// depend on a real provider's description.
ProviderDescriptor providerWithFloor(double seconds) {
    ProviderDescriptor descriptor;
    descriptor.minimumRefreshInterval = seconds;
    return descriptor;
}

DisplaySettings userInterval(double seconds) {
    DisplaySettings display;
    display.refreshInterval = seconds;
    return display;
}

// A fixed moment handed to the functions that need the time, so no result depends on the clock of
// the machine.
const Date now = test::dateAt("2025-06-01T12:00:00Z");

// Pins the factor for known ids. A change to the formula fails here, and would shift the refresh
// times of existing accounts.
TEST(RefreshScheduler, stableJitterPerAccount) {
    struct Row {
        const char* id;
        double factor;
    };
    const Row rows[] = {
        {"00000000-0000-0000-0000-000000000000", 0.85},
        {"00000000-0000-0000-0000-000000000001", 0.8503},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", 1.0972},
        {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", 0.9091},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const UUID id = *UUID::fromString(row.id);
        EXPECT_NEAR(RefreshScheduler::stableJitter(id), row.factor, 1e-12);
        // Compared exactly, unlike the line above: the same id must give the same factor on a
        // second call, with no random state in between.
        EXPECT_EQ(RefreshScheduler::stableJitter(id), RefreshScheduler::stableJitter(id));
    }
}

// Works through the interval rule one input at a time: the floor, the user's setting, jitter,
// failures, and usage or a reset that asks for faster polling.
TEST(RefreshScheduler, intervalRule) {
    UsageSnapshot nearlyUsed;
    nearlyUsed.used = 95;
    nearlyUsed.limit = 100;
    // A limit of 0 would make the used share a division by zero, so such a snapshot must behave as
    // if it had no usage to judge.
    UsageSnapshot noLimit;
    noLimit.used = 95;
    noLimit.limit = 0;
    UsageSnapshot resetSoon;
    resetSoon.resetsAt = now.addingTimeInterval(1800);
    UsageSnapshot resetPast;
    resetPast.resetsAt = now.addingTimeInterval(-60);
    // The share here is -0.95. It must not be taken for nearly used, as it would be if the sign
    // were dropped.
    UsageSnapshot negative;
    negative.used = -95;
    negative.limit = 100;

    struct Row {
        const char* name;
        double floor;
        double user;
        std::optional<UsageSnapshot> snapshot;
        int64_t failures;
        double jitter;
        double expected;
    };
    // The floor is the provider's, but at least 120. Failures double it from the second one on and
    // stop after the fourth: 120, 240, 480, 960, 960. From 300 the fourth would be 2400 and is cut
    // to 1800. At 95 % used the floor replaces the user's interval: 300 * 1.1 = 330, while 300 *
    // 0.9 = 270 is raised back to 300.
    const Row rows[] = {
        {"a low provider floor rises to 120", 60, 60, std::nullopt, 0, 1, 120},
        {"a provider floor of 300 holds", 300, 60, std::nullopt, 0, 1, 300},
        {"jitter never goes below the floor", 60, 120, std::nullopt, 0, 0.85, 120},
        {"the user's interval with jitter", 60, 600, std::nullopt, 0, 0.9, 540},
        {"capped at 1800", 60, 7200, std::nullopt, 0, 1.1, 1800},
        {"one failure", 120, 600, std::nullopt, 1, 1, 120},
        {"two failures", 120, 600, std::nullopt, 2, 1, 240},
        {"three failures", 120, 600, std::nullopt, 3, 1, 480},
        {"four failures", 120, 600, std::nullopt, 4, 1, 960},
        {"five failures back off no further", 120, 600, std::nullopt, 5, 1, 960},
        {"back-off from 300, one", 300, 600, std::nullopt, 1, 1, 300},
        {"back-off from 300, three", 300, 600, std::nullopt, 3, 1, 1200},
        {"back-off from 300, four is capped", 300, 600, std::nullopt, 4, 1, 1800},
        {"95 % used polls at the floor", 300, 900, nearlyUsed, 0, 1.1, 330},
        {"95 % used never below the floor", 300, 900, nearlyUsed, 0, 0.9, 300},
        {"a zero limit is no usage test", 120, 600, noLimit, 0, 1, 600},
        {"a reset half an hour ahead", 120, 600, resetSoon, 0, 1.1, 132},
        {"a reset in the past", 120, 600, resetPast, 0, 1, 600},
        {"a negative ratio never counts", 120, 600, negative, 0, 1, 600},
        {"failures outweigh fast polling", 120, 600, nearlyUsed, 2, 1, 240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Jitter is passed in as a function, and the counter shows that it is asked for exactly
        // once per call, also in the rows with failures or a capped result.
        int calls = 0;
        const double interval = RefreshScheduler::interval(providerWithFloor(row.floor), userInterval(row.user),
                                                           row.snapshot, row.failures, now, [&] {
                                                               ++calls;
                                                               return row.jitter;
                                                           });
        // A tolerance is needed because products such as 300 * 1.1 are not exact in binary.
        EXPECT_NEAR(interval, row.expected, 1e-9);
        EXPECT_EQ(calls, 1);
    }
}

// Follows one account through the steps of scheduling: its interval, whether it is due, its share
// of the wait, and last the single delay chosen from several shares.
TEST(RefreshScheduler, accountIntervalDueTestAndNextDelay) {
    const ProviderDescriptor provider = providerWithFloor(120);
    const DisplaySettings display = userInterval(120);
    const UUID zero = *UUID::fromString("00000000-0000-0000-0000-000000000000"); // jitter 0.85
    using detail::RefreshTimingState;

    // Without a descriptor there is no floor to work from, so the answer is no interval at all and
    // not a default. The unknown provider rows below build on that.
    EXPECT_EQ(detail::accountInterval(nullptr, display, std::nullopt, {}, zero, now), std::nullopt);
    // 120 * 0.85 = 102, which the floor lifts back to 120.
    EXPECT_EQ(detail::accountInterval(&provider, display, std::nullopt, {}, zero, now), 120);
    RefreshTimingState parked;
    parked.needsUserAction = true;
    // Six hours, although the provider and the user both ask for 120: an account that waits for
    // its user is hardly polled.
    EXPECT_EQ(detail::accountInterval(&provider, display, std::nullopt, parked, zero, now), 21600);

    struct Row {
        const char* name;
        std::optional<double> interval;
        std::optional<double> secondsSinceAttempt;
        std::optional<double> cooldownLeft;
        bool force;
        bool due;
        std::optional<double> share;
        bool neverAttempted;
    };
    // A share is what is left of the interval or the cool-down, whichever is longer, and at least
    // 30: 600 - 100 = 500, and 10 s of cool-down become 30. Force skips the interval but not the
    // cool-down, nor the first 60 s after an attempt. With no interval an account is due once, and
    // later only when forced.
    const Row rows[] = {
        {"never attempted", 120, std::nullopt, std::nullopt, false, true, 30, true},
        {"interval not yet over", 600, 100, std::nullopt, false, false, 500, false},
        {"interval over", 600, 600, std::nullopt, false, true, 30, false},
        {"forced after 59 s", 600, 59, std::nullopt, true, false, 541, false},
        {"forced after 60 s", 21600, 60, std::nullopt, true, true, 1800, false},
        {"cooling down, forced", 120, 500, 45, true, false, 45, false},
        {"cool-down almost over", 120, 500, 10, false, false, 30, false},
        {"unknown provider, never attempted", std::nullopt, std::nullopt, std::nullopt, false, true, std::nullopt,
         false},
        {"unknown provider afterwards", std::nullopt, 5000, std::nullopt, false, false, std::nullopt, false},
        {"unknown provider forced", std::nullopt, 5000, std::nullopt, true, true, std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with no attempt and no cool-down; a time is set only where the row has one, since
        // an unset lastAttemptAt is what marks an account as never attempted.
        RefreshTimingState state;
        if (row.secondsSinceAttempt) {
            state.lastAttemptAt = now.addingTimeInterval(-*row.secondsSinceAttempt);
        }
        if (row.cooldownLeft) {
            state.cooldownUntil = now.addingTimeInterval(*row.cooldownLeft);
        }
        EXPECT_EQ(detail::isDue(row.interval, state, row.force, now), row.due);
        const detail::DelayShare share = detail::delayShare(row.interval, state, now);
        // A parked account's share is still capped by the 1800 s answer.
        EXPECT_EQ(share.seconds.has_value() ? std::optional<double>(std::min(*share.seconds, 1800.0)) : std::nullopt,
                  row.share);
        EXPECT_EQ(share.neverAttempted, row.neverAttempted);
    }

    // With no account to wait for, the longest delay applies.
    EXPECT_EQ(detail::nextRefreshDelay({}), 1800);
    // The shortest share wins, and an account without one is passed over; it must not count as 0.
    EXPECT_EQ(detail::nextRefreshDelay({{500, false}, {45, false}, {std::nullopt, false}}), 45);
    EXPECT_EQ(detail::nextRefreshDelay({{500, false}, {30, true}, {45, false}}), 30);
    EXPECT_EQ(detail::nextRefreshDelay({{21000, false}}), 1800);
}

} // namespace
} // namespace tw
