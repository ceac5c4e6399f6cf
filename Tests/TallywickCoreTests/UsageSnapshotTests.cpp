// Usage snapshots: balance readings, the copying builders and the computed members, with the
// non-numeric and degenerate limits real providers send.
#include "Support/UsageSnapshot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// NaN is unequal to itself, so expectations that may hold it are compared as text through show.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A fixed id lets snapshots built separately compare equal in this field.
UUID account() {
    return *UUID::fromString("0A1B2C3D-4E5F-4061-8A9B-0C1D2E3F4A5B");
}

// Builds a snapshot with a fixed account, provider and fetch time. It leaves resetsAt and the
// optional sections unset, which the prepaid and builder tests rely on.
UsageSnapshot reading(double used, std::optional<double> limit, std::optional<double> remaining = std::nullopt) {
    UsageSnapshot snapshot;
    snapshot.accountID = account();
    snapshot.providerID = ProviderID::openrouter;
    snapshot.used = used;
    snapshot.limit = limit;
    snapshot.remaining = remaining;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = Date{1000};
    snapshot.sourceLabel = "openrouter.credits";
    return snapshot;
}

// Optional doubles as text, so a NaN leaking out compares unequal to every expected figure.
std::string show(std::optional<double> value) {
    if (!value) {
        return "absent";
    }
    // Only NaN differs from itself. Catching it before printing gives every NaN one spelling,
    // whatever its sign.
    if (*value != *value) {
        return "NaN";
    }
    return ::testing::PrintToString(*value);
}

TEST(UsageSnapshot, fromRemainingDerivesUsedFromTheLimit) {
    struct Row {
        double remaining;
        std::optional<double> limit;
        double used;
    };
    // Used is the limit minus the remaining balance, floored at zero: 100 - 30 gives 70, 100 - 130
    // gives -30 and so 0, and 100 - (-5) gives 105. Without a limit, or when the difference is NaN
    // as in inf - inf, used is 0.
    const std::vector<Row> table = {
        {30, 100.0, 70},       {130, 100.0, 0},                   // a balance above its grant
        {30, std::nullopt, 0}, {100, 100.0, 0}, {-5, 100.0, 105}, // overdrawn
        {nan, 100.0, 0},       {30, nan, 0},    {inf, inf, 0},
    };
    const std::vector<NamedWindow> windows = {{"weekly", "Weekly", 3, 10.0, UsageUnit::requests, Date{5000}}};
    const AccountIdentity identity{"ann@example.com", std::nullopt, "Pro"};
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.remaining) + " of " + show(row.limit));
        const auto snapshot =
            UsageSnapshot::fromRemaining(account(), ProviderID::deepl, row.remaining, row.limit, UsageUnit::characters,
                                         Date{9000}, Date{1000}, "deepl.usage", identity, windows);
        // Each expected figure is an ordinary number, so a direct comparison also rejects a NaN.
        EXPECT_EQ(snapshot.used, row.used);
        // The inputs are kept as given, NaN and infinity included; only the derived figure is
        // cleaned up.
        EXPECT_EQ(show(snapshot.remaining), show(row.remaining));
        EXPECT_EQ(show(snapshot.limit), show(row.limit));
        EXPECT_EQ(snapshot.accountID, account());
        EXPECT_EQ(snapshot.providerID, ProviderID::deepl);
        EXPECT_EQ(snapshot.unit, UsageUnit::characters);
        EXPECT_EQ(snapshot.resetsAt, Date{9000});
        EXPECT_EQ(snapshot.fetchedAt, Date{1000});
        EXPECT_EQ(snapshot.sourceLabel, "deepl.usage");
        EXPECT_EQ(snapshot.identity, identity);
        EXPECT_EQ(snapshot.extraWindows, windows);
        // These sections have no parameter in fromRemaining and must stay absent.
        EXPECT_FALSE(snapshot.spendSummary || snapshot.activity || snapshot.domains || snapshot.projects);
        EXPECT_FALSE(snapshot.quotaNeedsApproval);
    }
    // Used is 0 here for want of a limit, so the percentage has to be absent and not a misleading
    // 0.
    EXPECT_FALSE(UsageSnapshot::fromRemaining(account(), ProviderID::deepl, 30, std::nullopt, UsageUnit::credits,
                                              std::nullopt, Date{}, "", std::nullopt, {})
                     .usedPercent());
}

TEST(UsageSnapshot, usedPercentStaysWithinZeroToHundred) {
    struct Row {
        double used;
        std::optional<double> limit;
        std::optional<double> percent;
    };
    // The percentage exists only for a limit above zero and is clamped: 50 of 200 gives 25, while
    // 250 of 200 gives 125 and is cut to 100. A NaN quotient counts as 0. In the last row the
    // division overflows to infinity, which clamps to 100.
    const std::vector<Row> table = {
        {50, 200.0, 25.0},
        {250, 200.0, 100.0},
        {-5, 200.0, 0.0},
        {0, 200.0, 0.0},
        {50, 0.0, std::nullopt},
        {50, -10.0, std::nullopt},
        {50, std::nullopt, std::nullopt},
        {50, nan, std::nullopt}, // a NaN limit is not greater than 0
        {nan, 200.0, 0.0},
        {inf, 200.0, 100.0},
        {-inf, 200.0, 0.0},
        {50, inf, 0.0},
        {inf, inf, 0.0}, // inf / inf is NaN
        {1e308, 1e-308, 100.0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.used) + " of " + show(row.limit));
        EXPECT_EQ(show(reading(row.used, row.limit).usedPercent()), show(row.percent));
        // A named window must follow the same rule as the snapshot, so both run through one table.
        const NamedWindow window{"w", "Window", row.used, row.limit, UsageUnit::credits, std::nullopt};
        EXPECT_EQ(show(window.usedPercent()), show(row.percent));
    }
}

TEST(UsageSnapshot, remainingValuePrefersTheReportedBalance) {
    struct Row {
        double used;
        std::optional<double> limit;
        std::optional<double> remaining;
        std::optional<double> expected;
    };
    // A reported balance is returned untouched, even -3. Otherwise the value is limit minus used,
    // floored at zero: 100 - 120 gives -20 and so 0. NaN in either operand also gives 0, and with
    // neither balance nor limit the result is absent.
    const std::vector<Row> table = {
        {0, 100.0, -3.0, -3.0},          {120, 100.0, std::nullopt, 0.0},
        {40, 100.0, std::nullopt, 60.0}, {40, std::nullopt, std::nullopt, std::nullopt},
        {nan, 100.0, std::nullopt, 0.0}, {40, nan, std::nullopt, 0.0},
        {40, std::nullopt, 7.0, 7.0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.used) + " of " + show(row.limit) + ", remaining " + show(row.remaining));
        EXPECT_EQ(show(reading(row.used, row.limit, row.remaining).remainingValue()), show(row.expected));
    }
}

TEST(UsageSnapshot, ageAndStalenessNeverGoNegative) {
    struct Row {
        double fetchedAt;
        double now;
        double threshold;
        double age;
        bool stale;
    };
    // Age is now minus fetchedAt, with negative and NaN differences turned into 0. Stale means
    // strictly older than the threshold: 900 against 900 is fresh, 900.5 is not. A threshold of -1
    // makes even age 0 stale, as 0 > -1.
    const std::vector<Row> table = {
        {1000, 1900, 900, 900, false},                               // exactly at the threshold
        {1000, 1900.5, 900, 900.5, true}, {2000, 1000, 0, 0, false}, // stamped in the future
        {2000, 1000, -1, 0, true},        {nan, 1000, 0, 0, false},  {1000, nan, 0, 0, false},
        {1000, inf, 1e300, inf, true},    {inf, 1000, 0, 0, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(show(row.fetchedAt) + " at " + show(row.now));
        UsageSnapshot snapshot = reading(1, 2.0);
        snapshot.fetchedAt = Date{row.fetchedAt};
        // Direct comparison works for the infinite row, since infinity equals itself and no row
        // expects NaN.
        EXPECT_EQ(snapshot.age(Date{row.now}), row.age);
        EXPECT_EQ(snapshot.isStale(Date{row.now}, row.threshold), row.stale);
    }
}

TEST(UsageSnapshot, buildersSetOneFieldAndNeverClear) {
    UsageSnapshot base = reading(3, 10.0);
    // Activity and projects are filled in first, so that a builder which cleared its field on an
    // absent argument would be caught.
    base.activity = ProviderActivity{true, Date{900}, 2, "2 sessions"};
    base.projects = std::vector<ProjectUsage>{{"/r/app", "main", Date{800}, {}}};

    // Builders return a new snapshot. The base serves as the starting point for each later
    // expectation, so it must stay unchanged.
    EXPECT_EQ(base.withActivity(std::nullopt), base);
    EXPECT_EQ(base.withProjects(std::nullopt), base);
    EXPECT_EQ(base.withSpendSummary(std::nullopt), base);

    // An activity with nothing in it is still a value, and it replaces the earlier one as a whole
    // without merging fields.
    const ProviderActivity idle{false, std::nullopt, 0, std::nullopt};
    UsageSnapshot expected = base;
    expected.activity = idle;
    EXPECT_EQ(base.withActivity(idle), expected);

    // An empty list differs from an absent one: it replaces the single project, where nullopt kept
    // it.
    const std::vector<ProjectUsage> none;
    expected = base;
    expected.projects = none;
    EXPECT_EQ(base.withProjects(none), expected);

    SpendSummary summary;
    summary.windowValue = 12.5;
    summary.currencyCode = "USD";
    expected = base;
    expected.spendSummary = summary;
    EXPECT_EQ(base.withSpendSummary(summary), expected);
}

TEST(UsageSnapshot, prepaidMeansNoResetAndIdentityEmptinessCountsEmptyTexts) {
    UsageSnapshot snapshot = reading(1, 2.0);
    EXPECT_TRUE(snapshot.isPrepaid());
    // Presence decides, not the value: a reset date of zero is still a reset date.
    snapshot.resetsAt = Date{0};
    EXPECT_FALSE(snapshot.isPrepaid());

    EXPECT_TRUE(AccountIdentity{}.isEmpty());
    // Each of the three texts is set alone in turn, so a check that skipped one of them would
    // fail.
    EXPECT_FALSE((AccountIdentity{std::nullopt, std::nullopt, ""}.isEmpty()));
    EXPECT_FALSE((AccountIdentity{"", std::nullopt, std::nullopt}.isEmpty()));
    EXPECT_FALSE((AccountIdentity{std::nullopt, "Team", std::nullopt}.isEmpty()));
}

} // namespace
} // namespace tw
