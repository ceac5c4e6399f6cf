// What a refresh pass left behind: whether it fetched anything, whether every fetch failed, and
// when the newest figures shown were read.
#include "Support/Popover/RefreshPass.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

const Date passStart = Date::fromTimeIntervalSince1970(1'800'000'000);

// An account last attempted `attemptedAgo` seconds before the pass (negative: during it), with
// figures read `readAgo` seconds before it, and the error its last attempt left.
AccountState account(std::optional<double> attemptedAgo, std::optional<double> readAgo,
                     std::optional<std::string> error = std::nullopt) {
    AccountState state;
    if (attemptedAgo) {
        state.lastAttemptAt = passStart.addingTimeInterval(-*attemptedAgo);
    }
    if (readAgo) {
        UsageSnapshot snapshot;
        snapshot.fetchedAt = passStart.addingTimeInterval(-*readAgo);
        state.snapshot = snapshot;
    }
    state.errorMessage = std::move(error);
    return state;
}

TEST(RefreshPass, theOutcomeIsThatOfTheAccountsThePassAttempted) {
    using Outcome = RefreshPass::Outcome;
    struct Case {
        const char* name;
        std::vector<AccountState> states;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"no account", {}, Outcome::fetchedNothing},
        {"every account in its cooldown",
         {account(600, 600), account(900, 900, "rate limited")},
         Outcome::fetchedNothing},
        {"one fetch read figures", {account(-1, -1), account(-1, 600, "the key was rejected")}, Outcome::someSucceeded},
        {"every fetch failed",
         {account(-1, 600, "the service is down"), account(0, std::nullopt, "no key")},
         Outcome::everyFetchFailed},
        // An older error on an account the pass did not reach is not this pass's.
        {"a failure from an earlier pass",
         {account(-1, -1), account(900, 900, "rate limited")},
         Outcome::someSucceeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefreshPass::outcome(c.states, passStart), c.outcome);
    }
}

TEST(RefreshPass, theNewestFiguresAreThoseLastRead) {
    EXPECT_FALSE(RefreshPass::newestFigures({}));
    EXPECT_FALSE(RefreshPass::newestFigures(std::vector<AccountState>{account(-1, std::nullopt, "no key")}));
    const std::vector<AccountState> states = {account(600, 600), account(-1, 30), account(-1, 900, "down")};
    EXPECT_EQ(RefreshPass::newestFigures(states), passStart.addingTimeInterval(-30));
}

} // namespace
} // namespace tw
