// The model's derived views: which account the merged item speaks for, the staleness boundary, the
// tag filter, and what a model shows before its first reload.
#include "Model/AppModel.hpp"
#include "Model/AppModelViews.hpp"

#include "TallywickTests/Model/ModelBench.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::ModelBench;

// Checks the model's derived views as plain functions over account states built by hand, so most
// tests here need no model, store or network. The builder below makes each state, a view function
// picks or filters, and the two label helpers reduce the result to names that can be compared in
// order. The last two tests turn to the model itself: one builds it on a bench and never reloads
// it, the other calls its static sleep rule.
AccountState account(std::string label, std::optional<double> used = std::nullopt,
                     std::optional<double> limit = std::nullopt, bool enabled = true,
                     std::vector<std::string> tags = {}) {
    AccountState state;
    state.account.label = std::move(label);
    state.account.enabled = enabled;
    state.account.tags = std::move(tags);
    // The snapshot exists only when a used figure is given. A limit passed without one is dropped,
    // and account("A") stands for an account that has never been read.
    if (used) {
        UsageSnapshot snapshot;
        snapshot.used = *used;
        snapshot.limit = limit;
        snapshot.fetchedAt = test::coordinator::start;
        state.snapshot = snapshot;
    }
    return state;
}

std::optional<std::string> label(const std::optional<AccountState>& state) {
    return state ? std::optional<std::string>(state->account.label) : std::nullopt;
}

std::vector<std::string> labels(const std::vector<AccountState>& states) {
    std::vector<std::string> out;
    for (const auto& s : states) {
        out.push_back(s.account.label);
    }
    return out;
}

TEST(AppModelViews, mostUrgentIsTheHighestShareOfAPositiveLimitAndTheEarliestOfEquals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<AccountState> states;
        std::optional<std::string> expected;
    };
    // Shares decide, not amounts: 20 of 30 is about 67% and beats 60 of 100. Shares are capped at
    // 100 before they are compared, so 150% and 900% tie and the order of the list settles it. The
    // NaN row puts the bad value first on purpose: NaN compares false with every number, so a
    // plain greater-than search starting there would never move on to C.
    const std::vector<Case> cases = {
        {"no account", {}, std::nullopt},
        {"no positive limit: the first", {account("A", 5), account("B", 90, 0), account("C", 1, -5)}, "A"},
        {"the higher share", {account("A", 10, 100), account("B", 60, 100), account("C", 20, 30)}, "C"},
        {"both over the limit count as 100: the earlier", {account("A", 150, 100), account("B", 900, 100)}, "A"},
        {"equal shares: the earlier", {account("A", 50, 100), account("B", 5, 10)}, "A"},
        {"a share that is not a number counts as 0",
         {account("A", nan, 100), account("B", 0, 100), account("C", 1, 100)},
         "C"},
        {"accounts without a limit are passed over", {account("A"), account("B", 1, 100)}, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(label(AppModelViews::mostUrgent(c.states)), c.expected);
    }
}

TEST(AppModelViews, menuBarAccountsAreTheEnabledOnesInOrderAndFeedTheMergedItem) {
    const std::vector<AccountState> states = {account("Off", 99, 100, false), account("A", 10, 100),
                                              account("B", 20, 100)};
    EXPECT_EQ(labels(AppModelViews::menuBar(states)), (std::vector<std::string>{"A", "B"}));
    // The disabled account's higher share does not make it the most urgent.
    EXPECT_EQ(label(AppModelViews::mostUrgent(AppModelViews::menuBar(states))), "B");
    // With its only account disabled the filtered list is empty, so there is no most urgent
    // account; the fallback to the first account must not reach back to the disabled one.
    EXPECT_FALSE(AppModelViews::mostUrgent(AppModelViews::menuBar({account("Off", 1, 2, false)})));
}

TEST(AppModelViews, aReadingIsStaleOnlyStrictlyPastTheThreshold) {
    const Date fetched = test::coordinator::start;
    const AccountState read = account("A", 1, 100);
    struct Case {
        const char* name;
        double age;
        bool stale;
    };
    // Ages are in seconds against a threshold of 900. A reading from the future has a negative
    // age, which lies below any positive threshold and therefore counts as fresh.
    for (const Case& c : std::vector<Case>{{"fresh", 10, false},
                                           {"exactly the threshold", 900, false},
                                           {"a moment past", 900.001, true},
                                           {"from the future", -5000, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppModelViews::isStale(read, fetched.addingTimeInterval(c.age), 900), c.stale);
    }
    // Without a snapshot there is no fetch time to measure from, so the answer is false however
    // much time has passed.
    EXPECT_FALSE(AppModelViews::isStale(account("No reading"), fetched.addingTimeInterval(1e9), 900));
}

TEST(AppModelViews, theTagFilterKeepsOrderIgnoresCaseAndTreatsTheEmptyTagAsATag) {
    const std::vector<AccountState> states = {account("A", std::nullopt, std::nullopt, true, {"Client"}), account("B"),
                                              account("C", std::nullopt, std::nullopt, true, {"client"}),
                                              account("D", std::nullopt, std::nullopt, true, {""})};
    EXPECT_EQ(labels(AppModelViews::filtered(states, std::nullopt)), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(labels(AppModelViews::filtered(states, "CLIENT")), (std::vector<std::string>{"A", "C"}));
    // No filter and an empty filter differ: nullopt keeps all four accounts, while "" keeps only
    // D, which carries an empty tag. B has no tags at all and does not match.
    EXPECT_EQ(labels(AppModelViews::filtered(states, "")), (std::vector<std::string>{"D"}));
    EXPECT_TRUE(AppModelViews::filtered(states, "nobody").empty());
}

TEST(AppModel, beforeItsFirstReloadAModelShowsTheDefaultsAndAsksNothing) {
    ModelBench bench;
    bench.add(ProviderID::poe, "Alpha", "key");
    AppModel& model = bench.make();
    // The account is already in the config store, yet the model must still show the defaults.
    // Settling first gives any work started by the constructor the chance to show up in the checks
    // below.
    bench.settle();
    EXPECT_EQ(model.config(), AppConfig{});
    EXPECT_TRUE(model.states().empty());
    EXPECT_EQ(model.spendWindowDays(), 30);
    EXPECT_EQ(model.spendWindowTitle(), "30d");
    EXPECT_FALSE(model.mostUrgentState());
    EXPECT_EQ(bench.http->requestCount(), 0u);
    EXPECT_TRUE(bench.keychain->calls().empty());
}

TEST(AppModel, theLoopNeverSleepsLessThanThirtySeconds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values from 30 up pass unchanged, as 30.5 shows. The NaN row guards the form of the
    // comparison: a test for "less than 30" is false for NaN and would let it through as a sleep
    // time.
    for (const auto& [answer, sleep] : std::vector<std::pair<double, double>>{
             {5, 30}, {0, 30}, {-1, 30}, {nan, 30}, {30, 30}, {30.5, 30.5}, {1800, 1800}}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(AppModel::loopSleep(answer), sleep);
    }
}

} // namespace
} // namespace tw
