// Whether and when notifications are raised: the global switch, the usage thresholds, the
// projected-waste rule, which revenue events notify, and the domains the user has dismissed.
#pragma once

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Support/Model/RecentActivity.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tw {

struct AlertSettings {
    bool enabled = true;
    // Percent used, in the order given; neither sorted nor validated here.
    std::vector<double> usedThresholds{80, 95};
    // Percent of the pool left unused at the reset.
    double wasteThreshold = 25;
    int64_t wasteLeadDays = 3;
    std::set<RecentActivity::Kind> revenueKinds = defaultRevenueKinds();
    // Acknowledgement keys ("domain@expiry") of dismissed domains.
    std::set<std::string> acknowledgedDomains;

    // {paymentFailed, dispute}: the events worth interrupting the user for by default.
    static const std::set<RecentActivity::Kind>& defaultRevenueKinds();

    // All six keys; the two sets as arrays in byte order of their texts.
    void encode(JSONEncoder::KeyedContainer& c) const;
    // Absent or null keys take their defaults; a wrong type or an unknown revenue kind fails.
    // An empty "revenueKinds" array is kept empty (no revenue notifications).
    static AlertSettings decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const AlertSettings&) const = default;
};

} // namespace tw
