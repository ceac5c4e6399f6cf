// What the overview composes for a publish: the screen with no account, with only registrars (one
// without data), only revenue or only traffic; each row of the coverage-note table; the two warning
// badges with their counts and tooltips; and the account rows, which leave registrars out.
#include "Features/OverviewView/OverviewModel.hpp"

#include "Foundation/TimeZone.hpp"
#include "TallywickCoreTests/AccountStates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::detail {
namespace {

using test::accountState;
using test::moneySummary;

// A fixed moment and the 30-day window that ends on its day. Members are initialised in the order
// they are declared, so the zone override has to stay first: the calendar, the date and the
// interval are all worked out under it.
struct Window {
    TimeZone::ScopedOverride zone{"Europe/London"};
    Calendar calendar = Calendar::tallywick();
    Date now = test::local(calendar, 2026, 4, 1, 15);
    // Counts today as one of the 30 days: 29 days back from 1 April is 3 March, and the end is one
    // second before 2 April begins. Day starts are used rather than multiples of 24 hours because
    // London's clocks go forward on 29 March, inside the window.
    DateInterval interval{test::dayStart(calendar, now, -29), test::dayStart(calendar, now, 1).addingTimeInterval(-1)};

    // The predicate answers for each account whether it is stale. Here it says no throughout; the
    // test of the row order builds its model directly to pass another one.
    OverviewModel model(const std::vector<AccountState>& states) const {
        return OverviewModel(states, 30, interval, now, {}, [](const AccountState&) { return false; });
    }
};

// Without data the snapshot stays unset, which stands for a registrar that is configured but has
// returned nothing.
AccountState registrar(bool withData) {
    AccountState state = accountState(LedgerSide::domains, "Registrar", std::nullopt, true, ProviderID::godaddy);
    if (withData) {
        UsageSnapshot snapshot;
        snapshot.domains = std::vector<DomainRecord>{DomainRecord("example.com", std::nullopt, true)};
        state.snapshot = snapshot;
    }
    return state;
}

// Without an amount there is no summary at all, and the estimate flag is then ignored because it
// lives on the summary.
AccountState cost(std::optional<double> spent, bool estimate = false) {
    std::optional<SpendSummary> summary;
    if (spent) {
        summary = moneySummary(*spent, "USD");
        summary->isEstimate = estimate;
    }
    return accountState(LedgerSide::cost, "Tool", summary);
}

// Visitors travel in the same summary type as money and even carry a currency code here, so only
// the unit and the ledger side tell them apart. The 500 must not open a ledger.
AccountState traffic() {
    return accountState(LedgerSide::traffic, "Site", moneySummary(500, "USD", 30, UsageUnit::visitors), true,
                        ProviderID::plausible);
}

TEST(OverviewModel, composition) {
    const Window window;
    const struct {
        const char* name;
        std::vector<AccountState> states;
        // Follows from having a revenue or cost account, whether or not it reports a figure.
        bool ledger;
        // Follows from having a registrar, even one with no snapshot.
        bool domainsRow;
        // Account rows only; registrars are represented by the domains row instead.
        std::size_t rows;
    } cases[] = {
        {"no account", {}, false, false, 0},
        {"only registrars", {registrar(true)}, false, true, 0},
        {"a registrar that returned no data", {registrar(false)}, false, true, 0},
        {"only revenue", {accountState(LedgerSide::revenue, "Shop", moneySummary(40, "USD"))}, true, false, 1},
        {"only traffic", {traffic(), traffic()}, false, false, 2},
        {"a cost account without figures", {cost(std::nullopt)}, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OverviewModel model = window.model(c.states);
        EXPECT_EQ(model.showsLedger, c.ledger);
        EXPECT_EQ(model.showsDomainsRow, c.domainsRow);
        EXPECT_EQ(model.rows.size(), c.rows);
        // None of these accounts needs action or has a usage limit, so a badge here would be a
        // false alarm.
        EXPECT_TRUE(model.badges.empty());
    }
}

// Only cost accounts count towards the note. Partial reporting is stated first, with estimates as
// an addition to it: amounts of 10 (estimated), 5 and none give "2 of 3" plus "some estimated".
// The sentence about API rates appears only when all of them report, and the balance wording only
// when none does, in singular or plural.
TEST(OverviewModel, coverageNoteTable) {
    const Window window;
    const struct {
        const char* name;
        std::vector<AccountState> states;
        std::optional<std::string> note;
    } cases[] = {
        {"some report, one an estimate",
         {cost(10, true), cost(5), cost(std::nullopt)},
         "2 of 3 accounts report spend · some estimated"},
        {"some report", {cost(10), cost(std::nullopt)}, "1 of 2 accounts report spend"},
        {"all report, one an estimate", {cost(10, true), cost(3)}, "Includes estimates priced at API rates"},
        {"one balance", {cost(std::nullopt)}, "This account reports a balance, not spend"},
        {"two balances", {cost(std::nullopt), cost(std::nullopt)}, "These accounts report balances, not spend"},
        {"all report exactly", {cost(10), cost(3)}, std::nullopt},
        {"no cost account", {traffic()}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window.model(c.states).coverage, c.note);
    }
}

// The two conditions are kept apart: the rejected account has no snapshot and so cannot count as
// full, while the full one needs no action. 80 of 100 used is 80 %, which is past the 75 % mark.
TEST(OverviewModel, badgesCountAccountsNeedingAKeyAndAccountsRunningFull) {
    const Window window;
    AccountState rejected = cost(std::nullopt);
    rejected.needsUserAction = true;
    rejected.errorMessage = "The key was rejected.";
    AccountState full = cost(std::nullopt);
    UsageSnapshot snapshot;
    snapshot.used = 80;
    snapshot.limit = 100;
    full.snapshot = snapshot;

    const OverviewModel onlyKey = window.model({rejected});
    ASSERT_EQ(onlyKey.badges.size(), 1u);
    EXPECT_EQ(onlyKey.badges[0].count, "1");
    EXPECT_EQ(onlyKey.badges[0].symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(onlyKey.badges[0].color, OverviewColor::error);
    EXPECT_EQ(onlyKey.badges[0].tooltip, "1 account(s) need a key or approval");

    // The key badge comes first whatever the counts are. The same full state is passed twice and
    // counts twice, so the number goes by entries in the list, not by distinct account ids.
    const OverviewModel both = window.model({rejected, full, full});
    ASSERT_EQ(both.badges.size(), 2u);
    EXPECT_EQ(both.badges[1].count, "2");
    EXPECT_EQ(both.badges[1].symbol, "gauge.with.needle");
    EXPECT_EQ(both.badges[1].color, OverviewColor::orange);
    EXPECT_EQ(both.badges[1].tooltip, "2 account(s) past 75% used");
}

TEST(OverviewModel, rowsFollowTheShownOrderWithoutRegistrars) {
    const Window window;
    AccountState first = cost(10);
    first.account.label = "First";
    AccountState second = traffic();
    second.account.label = "Second";
    AccountState stale = cost(2);
    stale.account.label = "Stale";
    const std::vector<AccountState> states = {first, registrar(true), second, stale};
    // Built without the helper so that the predicate can pick out one account by its label.
    const OverviewModel model(states, 30, window.interval, window.now, {},
                              [&](const AccountState& state) { return state.account.label == "Stale"; });
    ASSERT_EQ(model.rows.size(), 3u);
    // The registrar sits second in the input and is dropped, so positions shift after it:
    // states[2] becomes rows[1]. Code that goes from a row back to its account must use the id,
    // not the index.
    EXPECT_EQ(model.rows[0].id, first.account.id);
    EXPECT_EQ(model.rows[0].texts.label, "First");
    EXPECT_EQ(model.rows[1].texts.label, "Second");
    EXPECT_EQ(model.rows[1].providerID, "plausible");
    EXPECT_FALSE(model.rows[1].texts.showsStale);
    EXPECT_TRUE(model.rows[2].texts.showsStale);
}

} // namespace
} // namespace tw::detail
