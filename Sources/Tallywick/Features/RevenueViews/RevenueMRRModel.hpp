// What the recurring revenue tab shows, without Qt: the MRR card, the net new MRR card with its
// movement line, and the subscription events of the feed.
#pragma once

#include "Features/RevenueViews/RevenueTint.hpp"
#include "Support/Model/RecentActivity.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct RevenueMRRModel {
    static constexpr std::string_view subscriptionsTitle = "Subscriptions";
    static constexpr std::string_view emptyNote =
        "New plans, trials and cancellations show here. Give your Stripe key read access to Events and "
        "Subscriptions, or connect Dodo Payments, Polar or RevenueCat for MRR.";
    // The en dash of an absent figure.
    static constexpr std::string_view dash = "\u2013";
    static constexpr std::string_view notReported = "Not reported";

    struct Card {
        std::string title;
        std::string value;
        std::string detail;
        RevenueTint tint = RevenueTint::primary;
        bool operator==(const Card&) const = default;
    };

    static Card mrrCard(const RevenueBoard& board);
    static Card netNewCard(const RevenueBoard& board, std::string_view windowTitle);
    // "<new> new · <churned> churned · <window>", or "Not reported" when either figure is absent.
    static std::string movementDetail(const RevenueBoard& board, std::string_view windowTitle);
    // A card value too wide for `available` shrinks, but never below 70 % of its size; beyond that
    // it is cut. The factor to draw a value of `naturalWidth` at.
    static constexpr double smallestValueScale = 0.7;
    static double valueScale(double naturalWidth, double available);
    // New subscriptions, trials started and converted, cancellations and renewals.
    static bool isSubscriptionKind(RecentActivity::Kind kind);
    // The feed's subscription events, in the feed's order.
    static std::vector<RevenueBoard::Entry> subscriptionEntries(const RevenueBoard& board);
};

} // namespace tw
