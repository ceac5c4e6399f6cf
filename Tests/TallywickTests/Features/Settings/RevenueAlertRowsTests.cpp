// The revenue-alert switches: the five rows and their kinds, the subset reading, and edits that add
// or take out only the row's kinds, leaving kinds without a switch where they were.
#include "Features/Settings/RevenueAlertRows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Kind = RecentActivity::Kind;
using Kinds = RevenueAlertRows::Kinds;

// The order is part of the check: other tests here pick rows by position, with 2 for sales and 3
// for cancellations.
TEST(RevenueAlertRows, fiveRowsWithTheirKinds) {
    std::vector<std::string> titles;
    for (const auto& row : RevenueAlertRows::rows()) {
        titles.emplace_back(row.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Failed payments", "Disputes", "New sales and subscriptions",
                                                "Cancellations", "Refunds"}));
    EXPECT_EQ(RevenueAlertRows::rows().at(2).kinds,
              (Kinds{Kind::payment, Kind::newSubscription, Kind::trialConverted}));
    EXPECT_EQ(RevenueAlertRows::rows().at(3).kinds, (Kinds{Kind::canceled}));
}

TEST(RevenueAlertRows, aFreshConfigurationShowsFailedPaymentsAndDisputesOn) {
    // One kind for each of the first two rows. The other three rows share no kind with this set
    // and read as off.
    const Kinds defaults{Kind::paymentFailed, Kind::dispute};
    std::vector<bool> on;
    for (const auto& row : RevenueAlertRows::rows()) {
        on.push_back(RevenueAlertRows::isOn(defaults, row.kinds));
    }
    EXPECT_EQ(on, (std::vector<bool>{true, true, false, false, false}));
}

TEST(RevenueAlertRows, aRowOfSeveralKindsIsOnOnlyWhenAllAreAnnouncedAndEditsOnlyItsOwn) {
    const Kinds sales = RevenueAlertRows::rows().at(2).kinds;
    // Two of the three sales kinds are present and trialConverted is missing, so the row reads as
    // off. Renewal and payout belong to no row and are there to show that they are left alone.
    const Kinds partial{Kind::payment, Kind::newSubscription, Kind::renewal, Kind::payout};
    EXPECT_FALSE(RevenueAlertRows::isOn(partial, sales));

    const Kinds switchedOn = RevenueAlertRows::applying(partial, sales, true);
    EXPECT_EQ(switchedOn,
              (Kinds{Kind::payment, Kind::newSubscription, Kind::trialConverted, Kind::renewal, Kind::payout}));
    EXPECT_TRUE(RevenueAlertRows::isOn(switchedOn, sales));

    // Switching off removes all three sales kinds, including the two that were there before the
    // row was switched on. The earlier partial choice isn't restored; only renewal and payout
    // remain.
    const Kinds switchedOff = RevenueAlertRows::applying(switchedOn, sales, false);
    EXPECT_EQ(switchedOff, (Kinds{Kind::renewal, Kind::payout}));
}

// Switches each row on, then each row off again. The set comes back to its start only if no row
// owns renewal, trialStarted or payout and each row removes everything it added.
TEST(RevenueAlertRows, kindsWithoutASwitchSurviveEveryRowBothWays) {
    const Kinds unswitched{Kind::renewal, Kind::trialStarted, Kind::payout};
    Kinds announced = unswitched;
    for (const auto& row : RevenueAlertRows::rows()) {
        announced = RevenueAlertRows::applying(announced, row.kinds, true);
    }
    for (const auto& row : RevenueAlertRows::rows()) {
        announced = RevenueAlertRows::applying(announced, row.kinds, false);
    }
    EXPECT_EQ(announced, unswitched);
}

} // namespace
} // namespace tw
