// The shared default set of revenue events that notify.
#include "Config/AlertSettings.hpp"

namespace tw {

const std::set<RecentActivity::Kind>& AlertSettings::defaultRevenueKinds() {
    static const std::set<RecentActivity::Kind> kinds{RecentActivity::Kind::paymentFailed,
                                                      RecentActivity::Kind::dispute};
    return kinds;
}

} // namespace tw
