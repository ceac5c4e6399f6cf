// The texts, symbol and colours of one revenue event, without Qt: the kind's symbol and tint, the
// title, the detail line with the account, the time, and at most one figure on the right (the
// recurring-revenue chip, a failed charge in orange, or the signed amount).
#pragma once

#include "Features/RevenueViews/RevenueTint.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/RecentActivity.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct RevenueFeedRowModel {
    static constexpr double iconSize = 28;
    static constexpr double iconFillOpacity = 0.16;
    static constexpr double chipFillOpacity = 0.14;

    struct Figure {
        std::string text;
        RevenueTint tint = RevenueTint::primary;
        // Drawn on a capsule of its tint (the recurring-revenue chip).
        bool isChip = false;
        bool operator==(const Figure&) const = default;
    };

    struct Texts {
        std::string symbol;
        RevenueTint tint = RevenueTint::success;
        std::string title;
        // "<detail> · <account>", the same shape whatever the parts hold.
        std::string detail;
        std::string time;
        std::optional<Figure> figure;
        bool operator==(const Texts&) const = default;
    };

    // The symbol name of an event kind.
    static std::string_view symbol(RecentActivity::Kind kind);
    static RevenueTint tint(RecentActivity::Kind kind);
    // The figure under the time; absent when none applies (a payment of 0).
    static std::optional<Figure> figure(const RecentActivity& activity);
    static Texts texts(const RevenueBoard::Entry& entry, Date now);
};

} // namespace tw
