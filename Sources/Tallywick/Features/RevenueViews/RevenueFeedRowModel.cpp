// One event's symbol, tint and texts.
#include "Features/RevenueViews/RevenueFeedRowModel.hpp"

#include "Features/RevenueViews/SignedAmount.hpp"
#include "Support/Model/Formatting.hpp"

#include <cmath>

namespace tw {

// Works out what one event's row shows, keeping no state. texts gathers the parts: symbol and tint
// depend on the kind alone, while figure weighs the recurring-revenue change, the kind and the
// amount, and the first case that applies wins.
std::string_view RevenueFeedRowModel::symbol(RecentActivity::Kind kind) {
    using Kind = RecentActivity::Kind;
    switch (kind) {
    case Kind::payment:
        return "dollarsign";
    case Kind::newSubscription:
        return "plus";
    case Kind::renewal:
        return "arrow.triangle.2.circlepath";
    case Kind::trialStarted:
        return "clock";
    case Kind::trialConverted:
        return "checkmark";
    case Kind::canceled:
        return "minus";
    case Kind::paymentFailed:
        return "exclamationmark";
    case Kind::refund:
        return "arrow.uturn.backward";
    case Kind::dispute:
        return "exclamationmark.triangle";
    case Kind::payout:
        return "building.columns";
    }
    // Reached by a value that matches no case; it gets the same symbol as a payment.
    return "dollarsign";
}

RevenueTint RevenueFeedRowModel::tint(RecentActivity::Kind kind) {
    using Kind = RecentActivity::Kind;
    switch (kind) {
    case Kind::payment:
    case Kind::newSubscription:
    case Kind::renewal:
    case Kind::trialConverted:
        return RevenueTint::success;
    case Kind::trialStarted:
        return RevenueTint::accent;
    case Kind::canceled:
    case Kind::refund:
    case Kind::payout:
        return RevenueTint::secondaryText;
    case Kind::paymentFailed:
        return RevenueTint::orange;
    case Kind::dispute:
        return RevenueTint::error;
    }
    // A value that matches no case gets the neutral tint, not one that signals success or failure.
    return RevenueTint::secondaryText;
}

std::optional<RevenueFeedRowModel::Figure> RevenueFeedRowModel::figure(const RecentActivity& activity) {
    // A change of recurring revenue that is 0 (or not a number) is no change at all.
    if (activity.mrrDelta && *activity.mrrDelta != 0 && std::isfinite(*activity.mrrDelta)) {
        const double delta = *activity.mrrDelta;
        // Zero is ruled out above, so a delta that is not positive is negative. The final true
        // makes this the chip, and it wins over the amount: a failed charge with a delta of -20
        // shows the chip.
        return Figure{SignedAmount::text(delta, activity.currencyCode) + "/mo",
                      delta > 0 ? RevenueTint::success : RevenueTint::error, true};
    }
    // Comes before the test for zero, so a failed charge of 0 still gets a figure. The amount goes
    // through Formatting, not SignedAmount as in the other cases.
    if (activity.kind == RecentActivity::Kind::paymentFailed) {
        return Figure{Formatting::amount(activity.amount, activity.currencyCode), RevenueTint::orange, false};
    }
    // NaN compares unequal to 0, so the finite check is what keeps it out.
    if (activity.amount != 0 && std::isfinite(activity.amount)) {
        return Figure{SignedAmount::text(activity.amount, activity.currencyCode),
                      activity.amount < 0 ? RevenueTint::error : RevenueTint::primary, false};
    }
    return std::nullopt;
}

RevenueFeedRowModel::Texts RevenueFeedRowModel::texts(const RevenueBoard::Entry& entry, Date now) {
    Texts out;
    out.symbol = std::string(symbol(entry.activity.kind));
    out.tint = tint(entry.activity.kind);
    out.title = entry.activity.title;
    out.detail = entry.activity.detail + " \u00B7 " + entry.account;
    out.time = Formatting::relative(entry.activity.at, now);
    out.figure = figure(entry.activity);
    return out;
}

} // namespace tw
