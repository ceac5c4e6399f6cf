// The MRR cards (en dash for an absent figure, "+" or U+2212 before the net change, nothing before
// zero, the error colour only when churn wins) and the subscription-only feed.
#include "Features/RevenueViews/RevenueMRRModel.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Card = RevenueMRRModel::Card;
using Kind = RecentActivity::Kind;

TEST(RevenueMRRModel, mrrCardReadsTheFigureAndTheActiveCount) {
    struct Case {
        std::optional<double> mrr;
        std::optional<int64_t> active;
        Card expected;
    };
    // The figure and the count are read independently: a missing MRR gives the dash but still
    // shows "3 active", and a missing count gives "Not reported" beside a real figure. A count of
    // 0 is a reported value and reads "0 active", so absence must not be folded into zero.
    const Case cases[] = {
        {4980, 120, {"MRR", "$4,980", "120 active", RevenueTint::primary}},
        {4980, std::nullopt, {"MRR", "$4,980", "Not reported", RevenueTint::primary}},
        {4980, 0, {"MRR", "$4,980", "0 active", RevenueTint::primary}},
        {std::nullopt, 3, {"MRR", "\u2013", "3 active", RevenueTint::primary}},
    };
    for (const Case& c : cases) {
        RevenueBoard board;
        board.mrr = c.mrr;
        board.activeSubscriptions = c.active;
        EXPECT_EQ(RevenueMRRModel::mrrCard(board), c.expected) << c.expected.value << " " << c.expected.detail;
    }
}

TEST(RevenueMRRModel, netNewCardSignsTheDifference) {
    struct Case {
        std::optional<double> added;
        std::optional<double> churned;
        Card expected;
    };
    // The value is new minus churned: 100 - 40 gives "+$60.00" and 40 - 100 gives 60 behind the
    // minus sign in the error colour. Equal sides give a bare "$0", which still counts as success.
    // If either side is absent no difference is formed, and the detail drops both the amounts and
    // the period.
    const Case cases[] = {
        {100, 40, {"Net new MRR", "+$60.00", "$100 new \u00B7 $40.00 churned \u00B7 7d", RevenueTint::success}},
        {40, 100, {"Net new MRR", "\u2212$60.00", "$40.00 new \u00B7 $100 churned \u00B7 7d", RevenueTint::error}},
        {50, 50, {"Net new MRR", "$0", "$50.00 new \u00B7 $50.00 churned \u00B7 7d", RevenueTint::success}},
        {100, std::nullopt, {"Net new MRR", "\u2013", "Not reported", RevenueTint::success}},
        {std::nullopt, 40, {"Net new MRR", "\u2013", "Not reported", RevenueTint::success}},
    };
    for (const Case& c : cases) {
        RevenueBoard board;
        board.newMRR = c.added;
        board.churnedMRR = c.churned;
        // The period is plain text supplied by the caller and ends up as the last part of the
        // detail line.
        EXPECT_EQ(RevenueMRRModel::netNewCard(board, "7d"), c.expected) << c.expected.value << " " << c.expected.detail;
    }
}

TEST(RevenueMRRModel, aWideValueShrinksToSeventyPercentAndNoFurther) {
    struct Case {
        double natural;
        double available;
        double scale;
    };
    // The scale is available / natural, held between 0.7 and 1. So 80 / 100 gives 0.8, 40 / 100
    // would give 0.4 but stops at 0.7, and spare room never enlarges the text. A natural width of
    // 0 gives 1 instead of a division by zero, and a negative room ends at the lower bound.
    const Case cases[] = {
        {100, 150, 1}, {100, 100, 1}, {100, 80, 0.8}, {100, 70, 0.7}, {100, 40, 0.7}, {0, 0, 1}, {100, -5, 0.7},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RevenueMRRModel::valueScale(c.natural, c.available), c.scale)
            << c.natural << " in " << c.available;
    }
}

TEST(RevenueMRRModel, subscriptionFeedKeepsOnlyTheFiveSubscriptionKindsInOrder) {
    // Money events and subscription events alternate, starting with a money event. With ids
    // numbered from 0, the odd ones are exactly the entries that must survive, which makes a wrong
    // pick or a changed order visible in the id list.
    const Kind kinds[] = {Kind::payment,       Kind::newSubscription, Kind::refund, Kind::trialStarted,
                          Kind::dispute,       Kind::trialConverted,  Kind::payout, Kind::canceled,
                          Kind::paymentFailed, Kind::renewal};
    RevenueBoard board;
    int n = 0;
    for (const Kind kind : kinds) {
        RevenueBoard::Entry e;
        // No entry carries a recurring change and the amounts are equal, so the filter can go by
        // the kind alone.
        e.activity =
            RecentActivity("e" + std::to_string(n++), "t", "d", 10, "USD", test::dateAt("2025-09-18T08:00:00Z"), kind);
        board.feed.push_back(e);
    }
    std::vector<std::string> ids;
    for (const auto& e : RevenueMRRModel::subscriptionEntries(board)) {
        ids.push_back(e.activity.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e3", "e5", "e7", "e9"}));

    RevenueBoard moneyOnly;
    // Positions 0 and 2 are the payment and the refund, so nothing is left after filtering and the
    // result is an empty list.
    moneyOnly.feed = {board.feed[0], board.feed[2]};
    EXPECT_TRUE(RevenueMRRModel::subscriptionEntries(moneyOnly).empty());
}

} // namespace
} // namespace tw
