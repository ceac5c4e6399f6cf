// The switch table and the subset reading and union/difference writing of the announced kinds.
#include "Features/Settings/RevenueAlertRows.hpp"

#include <algorithm>

namespace tw {

// Maps each switch to the event kinds it stands for, and reads and writes those kinds as a block
// within the announced set.
const std::vector<RevenueAlertRows::Row>& RevenueAlertRows::rows() {
    using Kind = RecentActivity::Kind;
    static const std::vector<Row> table{
        {"Failed payments", {Kind::paymentFailed}},
        {"Disputes", {Kind::dispute}},
        {"New sales and subscriptions", {Kind::payment, Kind::newSubscription, Kind::trialConverted}},
        {"Cancellations", {Kind::canceled}},
        {"Refunds", {Kind::refund}},
    };
    return table;
}

// One missing kind reads as off: payments and new subscriptions without converted trials leave the
// sales switch off, and turning it on adds the missing one.
bool RevenueAlertRows::isOn(const Kinds& announced, const Kinds& kinds) {
    return std::includes(announced.begin(), announced.end(), kinds.begin(), kinds.end());
}

// Works on its own copy; kinds outside `kinds` stay as they were.
RevenueAlertRows::Kinds RevenueAlertRows::applying(Kinds announced, const Kinds& kinds, bool on) {
    for (RecentActivity::Kind kind : kinds) {
        if (on) {
            announced.insert(kind);
        } else {
            announced.erase(kind);
        }
    }
    return announced;
}

} // namespace tw
