// Which kinds of revenue event each switch of the revenue-alert group stands for, and how a switch
// reads and edits the stored set of announced kinds. Kinds without a switch (renewals, started trials,
// payouts) are never added or removed here.
#pragma once

#include "Support/Model/RecentActivity.hpp"

#include <set>
#include <string_view>
#include <vector>

namespace tw {

struct RevenueAlertRows {
    using Kinds = std::set<RecentActivity::Kind>;

    struct Row {
        std::string_view title;
        Kinds kinds;
    };

    static constexpr std::string_view groupTitle = "Revenue alerts";
    static constexpr std::string_view footnote =
        "From accounts with an activity feed, such as Stripe with Events access and Dodo Payments. Each event "
        "notifies once, and only within a day of happening.";

    // The five switches, top to bottom.
    static const std::vector<Row>& rows();

    // On exactly when every kind of `kinds` is announced.
    static bool isOn(const Kinds& announced, const Kinds& kinds);
    // `announced` with every kind of `kinds` added (on) or taken out (off); other kinds stay.
    static Kinds applying(Kinds announced, const Kinds& kinds, bool on);
};

} // namespace tw
