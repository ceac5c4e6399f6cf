// The recurring revenue cards and the subscription feed.
#include "Features/RevenueViews/RevenueMRRModel.hpp"

#include "Features/RevenueViews/SignedAmount.hpp"
#include "Foundation/NumberText.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>

namespace tw {

// Turns a RevenueBoard into the plain strings, tints and entries that the MRR tab shows, holding
// no state of its own. Each card is built afresh from the board, and an absent figure becomes a
// dash or "Not reported" instead of a zero. The net new card takes its detail line from
// movementDetail and its figure from the same two amounts. The view also asks here how far a wide
// value may shrink and which feed entries belong on the tab.
RevenueMRRModel::Card RevenueMRRModel::mrrCard(const RevenueBoard& board) {
    Card card;
    card.title = "MRR";
    card.value = board.mrr ? Formatting::amount(*board.mrr, board.currency) : std::string(dash);
    card.detail = board.activeSubscriptions ? NumberText::integer(*board.activeSubscriptions) + " active"
                                            : std::string(notReported);
    card.tint = RevenueTint::primary;
    return card;
}

RevenueMRRModel::Card RevenueMRRModel::netNewCard(const RevenueBoard& board, std::string_view windowTitle) {
    Card card;
    card.title = "Net new MRR";
    card.detail = movementDetail(board, windowTitle);
    card.tint = RevenueTint::success;
    // Both figures are needed for a difference. With 500 new and 620 churned the value is -120,
    // shown with a minus sign and the error tint; equal figures give an unsigned zero and keep the
    // success tint.
    if (board.newMRR && board.churnedMRR) {
        card.value = SignedAmount::text(*board.newMRR - *board.churnedMRR, board.currency);
        if (*board.churnedMRR > *board.newMRR) {
            card.tint = RevenueTint::error;
        }
    } else {
        card.value = std::string(dash);
    }
    return card;
}

std::string RevenueMRRModel::movementDetail(const RevenueBoard& board, std::string_view windowTitle) {
    // The same test as in netNewCard, so a dash as the value and "Not reported" below it appear
    // together.
    if (!board.newMRR || !board.churnedMRR) {
        return std::string(notReported);
    }
    return Formatting::amount(*board.newMRR, board.currency) + " new \u00B7 " +
           Formatting::amount(*board.churnedMRR, board.currency) + " churned \u00B7 " + std::string(windowTitle);
}

double RevenueMRRModel::valueScale(double naturalWidth, double available) {
    // The negated comparisons also catch NaN, which gives full size instead of reaching the clamp.
    if (!(naturalWidth > available) || !(naturalWidth > 0)) {
        return 1;
    }
    // With 160 available, a width of 200 gives 0.8, while a width of 400 gives 0.4 and is raised
    // to 0.7, so the caller must still cut the text.
    return std::clamp(available / naturalWidth, smallestValueScale, 1.0);
}

bool RevenueMRRModel::isSubscriptionKind(RecentActivity::Kind kind) {
    using Kind = RecentActivity::Kind;
    // There is no default case, so a compiler that checks enum switches can point out a new kind
    // that has not been sorted yet.
    switch (kind) {
    case Kind::newSubscription:
    case Kind::trialStarted:
    case Kind::trialConverted:
    case Kind::canceled:
    case Kind::renewal:
        return true;
    case Kind::payment:
    case Kind::paymentFailed:
    case Kind::refund:
    case Kind::dispute:
    case Kind::payout:
        return false;
    }
    return false;
}

std::vector<RevenueBoard::Entry> RevenueMRRModel::subscriptionEntries(const RevenueBoard& board) {
    std::vector<RevenueBoard::Entry> out;
    for (const RevenueBoard::Entry& entry : board.feed) {
        if (isSubscriptionKind(entry.activity.kind)) {
            out.push_back(entry);
        }
    }
    return out;
}

} // namespace tw
