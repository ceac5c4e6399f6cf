// The money ledger: which tiles show and what they list, the net line's entries and colours, the
// margin percent's rounding and its refusal of numbers that do not fit, the invitation to add a paid
// provider, and how far the big figure shrinks.
#include "Features/OverviewView/LedgerModel.hpp"

#include "TallywickCoreTests/AccountStates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tw::detail {
namespace {

using test::accountState;
using test::moneySummary;

// Puts the accounts through a real PortfolioSummary, so the tests that build a ledger from it also
// depend on how amounts are added up per side and currency, not just on LedgerModel's own
// formatting.
PortfolioSummary summaryOf(const std::vector<AccountState>& states) {
    return PortfolioSummary(states, 30, std::nullopt);
}

// The code is passed on as written, so a test can feed in lower case such as "eur" and see what
// the ledger makes of it.
AccountState earning(double amount, std::string_view code) {
    return accountState(LedgerSide::revenue, "Shop", moneySummary(amount, code));
}
AccountState spending(double amount, std::string_view code) {
    return accountState(LedgerSide::cost, "Tool", moneySummary(amount, code));
}
// The account belongs to the cost side but has no summary, which is different from a summary of
// zero: it can open the money-out tile without giving it a row.
AccountState balanceOnly() {
    return accountState(LedgerSide::cost, "Balance", std::nullopt);
}

// Keeps the row order, so comparing the result with a literal list checks the sorting as well as
// the texts.
std::vector<std::string> amounts(const LedgerModel::Tile& tile) {
    std::vector<std::string> texts;
    for (const auto& row : tile.rows) {
        texts.push_back(row.amount);
    }
    return texts;
}

// The order is judged on both sides together: USD moves 900 + 300 = 1200 against 400 for EUR, so
// USD leads.
TEST(LedgerModel, tilesListTheirCurrenciesLargestFirst) {
    // Money in in USD and EUR, money out in USD only; the combined USD is larger.
    const LedgerModel ledger(summaryOf({earning(900, "USD"), earning(400, "eur"), spending(300, "USD")}));
    // An assertion that stops the test, because the lines below index the tiles.
    ASSERT_EQ(ledger.tiles.size(), 2u);
    EXPECT_EQ(ledger.tiles[0].title, "Money in");
    EXPECT_EQ(ledger.tiles[0].tint, OverviewColor::success);
    EXPECT_EQ(ledger.tiles[0].dot, OverviewColor::success);
    // The account given as "eur" comes out as €400, so the case of a code has to be settled before
    // Tile::rowsOf runs, which matches codes exactly.
    EXPECT_EQ(amounts(ledger.tiles[0]), (std::vector<std::string>{"$900", "€400"}));
    EXPECT_EQ(ledger.tiles[1].title, "Money out");
    EXPECT_EQ(ledger.tiles[1].tint, OverviewColor::primaryText);
    EXPECT_EQ(ledger.tiles[1].dot, OverviewColor::secondaryText);
    EXPECT_EQ(amounts(ledger.tiles[1]), (std::vector<std::string>{"$300"}));
    // Only the currency both sides hold has a net figure.
    ASSERT_EQ(ledger.net.size(), 1u);
    // 900 in less 300 out leaves 600, and 600 / 900 is 66.7 %, shown as 67%. EUR has no money out
    // and therefore no entry.
    EXPECT_EQ(ledger.net[0].code, "USD");
    EXPECT_EQ(ledger.net[0].amount, "$600");
    EXPECT_EQ(ledger.net[0].percent, "67%");
    EXPECT_FALSE(ledger.invitation);
}

TEST(LedgerModel, whichTilesAndWhatUnderThem) {
    const struct {
        const char* name;
        std::vector<AccountState> states;
        std::vector<std::string> titles;
        // True when the last tile has no rows to list.
        bool dash;
        // Expected only when there is no cost account at all. Cost accounts that report no money
        // already rule it out.
        bool invitation;
    } cases[] = {
        {"money in only", {earning(120, "USD")}, {"Money in"}, false, true},
        {"cost accounts reporting no money", {balanceOnly(), balanceOnly()}, {"Money out"}, true, false},
        {"both sides", {earning(120, "USD"), spending(20, "USD")}, {"Money in", "Money out"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LedgerModel ledger(summaryOf(c.states));
        std::vector<std::string> titles;
        for (const auto& tile : ledger.tiles) {
            titles.push_back(tile.title);
        }
        EXPECT_EQ(titles, c.titles);
        // Reads the last tile, so a new case must expect at least one tile: back() on an empty
        // vector is undefined.
        EXPECT_EQ(ledger.tiles.back().rows.empty(), c.dash);
        EXPECT_EQ(ledger.invitation.has_value(), c.invitation);
        if (c.invitation) {
            EXPECT_EQ(*ledger.invitation, "Add a provider you pay for to see what you keep");
        }
    }
}

// The margin is the net divided by the money in: 80 in and 70 out leave 10, and 10 / 80 is 12.5 %,
// shown as 13%. A net of zero or more takes the success colour; a negative one is an error only if
// money came in.
TEST(LedgerModel, netColourFollowsTheMarginAndTheMoneyIn) {
    const struct {
        const char* name;
        double earned;
        double spent;
        const char* amount;
        OverviewColor color;
        // Empty when nothing was earned, since there is no money in to divide by.
        std::optional<std::string> percent;
    } cases[] = {
        {"a gain", 100, 40, "$60.00", OverviewColor::success, "60%"},
        {"a loss with money in", 100, 140, "-$40.00", OverviewColor::error, "-40%"},
        {"a loss without money in", 0, 25, "-$25.00", OverviewColor::secondaryText, std::nullopt},
        {"exactly even without money in", 0, 0, "$0", OverviewColor::success, std::nullopt},
        {"a margin of 12.5 % rounds away from zero", 80, 70, "$10.00", OverviewColor::success, "13%"},
        {"and so does -12.5 %", 80, 90, "-$10.00", OverviewColor::error, "-13%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides get an account even when the amount is 0, so USD is held on both sides and
        // each case yields exactly one net entry.
        const LedgerModel ledger(summaryOf({earning(c.earned, "USD"), spending(c.spent, "USD")}));
        ASSERT_EQ(ledger.net.size(), 1u);
        EXPECT_EQ(ledger.net[0].amount, c.amount);
        EXPECT_EQ(ledger.net[0].color, c.color);
        EXPECT_EQ(ledger.net[0].percent, c.percent);
    }
}

TEST(LedgerModel, percentTextRoundsHalvesAwayAndDropsWhatIsNoWholeNumber) {
    EXPECT_EQ(LedgerModel::percentText(12.5), "13%");
    EXPECT_EQ(LedgerModel::percentText(-12.5), "-13%");
    // Rounding -0.4 gives negative zero in floating point, and the text must not show its minus
    // sign.
    EXPECT_EQ(LedgerModel::percentText(-0.4), "0%");
    EXPECT_FALSE(LedgerModel::percentText(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(LedgerModel::percentText(std::numeric_limits<double>::infinity()));
    // Finite, yet far beyond the range of a 64-bit integer. Converting such a double to an integer
    // is undefined in C++, so the range has to be checked before the conversion, not after it.
    EXPECT_FALSE(LedgerModel::percentText(-1e30));
}

// The list of codes decides the order: USD comes before EUR although the map sorts EUR first. GBP
// has no total and is skipped rather than shown as zero, and the 9 under "usd" is neither listed
// nor added to the 7 under "USD".
TEST(LedgerModel, tileRowsLookCodesUpExactlyAndKeepTheGivenOrder) {
    const std::map<std::string, double> totals = {{"EUR", 5}, {"USD", 7}, {"usd", 9}};
    const auto rows = LedgerModel::Tile::rowsOf(totals, {"USD", "GBP", "EUR"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, "USD");
    EXPECT_EQ(rows[1].code, "EUR");
}

// The arguments are the width the figure wants and the width it gets. The scale is their ratio
// held between 0.6 and 1: 80 / 100 gives 0.8, 30 / 100 would give 0.3 and is raised to 0.6, and
// spare room never enlarges the figure.
TEST(LedgerModel, theBigFigureShrinksToSixtyPercentAtMost) {
    EXPECT_DOUBLE_EQ(LedgerModel::figureScale(100, 150), 1.0);
    EXPECT_DOUBLE_EQ(LedgerModel::figureScale(100, 100), 1.0);
    EXPECT_DOUBLE_EQ(LedgerModel::figureScale(100, 80), 0.8);
    EXPECT_DOUBLE_EQ(LedgerModel::figureScale(100, 30), 0.6);
    EXPECT_DOUBLE_EQ(LedgerModel::figureScale(100, 0), 0.6);
}

} // namespace
} // namespace tw::detail
