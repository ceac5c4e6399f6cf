// The accounts pane's rules: which cards may move which way, the move each asks for (named by
// account, so a list that changed meanwhile cannot move the wrong one), the footer line, and the
// removal question's title.
#include "Features/Settings/AccountsPaneModel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Placement = UsageCoordinator::Placement;
using Reorder = AccountSettingsCardModel::Reorder;

// Calls the pane's rules as plain functions and compares the values they return, with no widget,
// store or event loop involved. three() supplies a list whose labels run from "Account 0" to
// "Account 2", and the move tests refer to its entries by index. An empty optional is the common
// answer for "nothing to offer", whether the cause is a filter, the end of the list or an index
// outside it.
std::vector<AccountState> three() {
    std::vector<AccountState> states(3);
    for (std::size_t index = 0; index < states.size(); ++index) {
        states[index].account.label = "Account " + std::to_string(index);
    }
    return states;
}

TEST(AccountsPaneModel, reorderOffersFollowThePlaceInTheWholeList) {
    struct Case {
        const char* name;
        std::size_t index;
        std::size_t count;
        bool filtering;
        // Empty means no reorder entries, which differs from a Reorder whose flags disable one
        // direction.
        std::optional<Reorder> expected;
    };
    // Index 0 of 3 can go down but not up, and index 2 the reverse. Index 1 would allow both, yet
    // the filter withdraws the offer. Index 3 is one past the last entry and must be refused.
    const Case cases[] = {
        {"first of three", 0, 3, false, Reorder{false, true}}, {"middle of three", 1, 3, false, Reorder{true, true}},
        {"last of three", 2, 3, false, Reorder{true, false}},  {"the only account", 0, 1, false, std::nullopt},
        {"a tag filter is on", 1, 3, true, std::nullopt},      {"a place outside the list", 3, 3, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccountsPaneModel::reorderControls(c.index, c.count, c.filtering), c.expected);
    }
}

TEST(AccountsPaneModel, movesNameTheAccountAndTheNeighbourItPassesAndStopAtTheEnds) {
    const std::vector<AccountState> states = three();
    const auto upFromMiddle = AccountsPaneModel::move(states, 1, true);
    ASSERT_TRUE(upFromMiddle);
    // Going up from index 1 means being placed before the account at index 0; the neighbour is
    // named by id, not by position.
    EXPECT_EQ(*upFromMiddle, (AccountsPaneModel::Move{states[1].id(), states[0].id(), Placement::before}));

    const auto downFromFirst = AccountsPaneModel::move(states, 0, false);
    ASSERT_TRUE(downFromFirst);
    // Going down is the mirror case: index 0 is placed after index 1.
    EXPECT_EQ(*downFromFirst, (AccountsPaneModel::Move{states[0].id(), states[1].id(), Placement::after}));

    const auto downFromMiddle = AccountsPaneModel::move(states, 1, false);
    ASSERT_TRUE(downFromMiddle);
    EXPECT_EQ(*downFromMiddle, (AccountsPaneModel::Move{states[1].id(), states[2].id(), Placement::after}));

    EXPECT_FALSE(AccountsPaneModel::move(states, 0, true));
    EXPECT_FALSE(AccountsPaneModel::move(states, 2, false));
    // Seven lies beyond the list although moving up would lead to a smaller index, so the index
    // itself has to be checked and not just its target.
    EXPECT_FALSE(AccountsPaneModel::move(states, 7, true));
    // With an empty list even index 0 is out of range.
    EXPECT_FALSE(AccountsPaneModel::move({}, 0, false));
}

TEST(AccountsPaneModel, footerShowsTheSampleNoteOverAnyErrorElseTheError) {
    using Message = AccountsPaneModel::Message;
    const std::optional<std::string> failure = "Could not remove the account.";
    // The flag is false for the note and true for a failure, which keeps the note from being
    // presented as an error.
    EXPECT_EQ(AccountsPaneModel::footerMessage(true, failure),
              (Message{"Sample data is on. Turn it off in Advanced to change accounts.", false}));
    EXPECT_EQ(AccountsPaneModel::footerMessage(false, failure), (Message{*failure, true}));
    EXPECT_EQ(AccountsPaneModel::footerMessage(false, std::nullopt), std::nullopt);
}

TEST(AccountsPaneModel, removalTitleCarriesTheLabel) {
    EXPECT_EQ(AccountsPaneModel::removalTitle(std::string("Acme Shop")), "Remove Acme Shop?");
    EXPECT_EQ(AccountsPaneModel::removalTitle(std::nullopt), "Remove this account?");
}

} // namespace
} // namespace tw
