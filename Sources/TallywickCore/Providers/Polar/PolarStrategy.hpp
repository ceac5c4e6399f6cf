// Reads Polar's metrics for the 30 days ending today, one period per day, and reports gross revenue
// per local day with the summed flows (orders, purchases, subscriptions), the latest levels (active
// subscriptions, MRR) and the monthly recurring revenue as an extra window.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {

class PolarStrategy final : public UsageFetchStrategy {
public:
    // The days asked for, whatever spend window the user chose.
    static constexpr int64_t windowDays = 30;

    std::string id() const override { return "polar.metrics"; }
    std::string displayName() const override { return "Metrics"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Figures summed over days, and figures that are a state at a point in time (the latest wins).
    static const std::vector<SpendMetric>& flows();
    static const std::vector<SpendMetric>& levels();

    // The summary of a metrics response and the latest monthly recurring revenue in dollars (absent
    // when no period carried one). Throws parseFailed when the body is not a JSON object.
    static std::pair<SpendSummary, std::optional<double>> summarize(const HTTPResponse& response, Date now,
                                                                    const Calendar& calendar);
};

} // namespace tw
