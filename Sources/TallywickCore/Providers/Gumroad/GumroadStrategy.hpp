// Reads a Gumroad seller's sales summary over the fetched days, grouped by day, in one request that
// carries the token as a query item.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class GumroadStrategy final : public UsageFetchStrategy {
public:
    std::string id() const override { return "gumroad.sales-summary"; }
    std::string displayName() const override { return "Sales summary"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The window metrics in the order shown, every value 0; the first five are also kept per day.
    static const std::vector<SpendMetric>& metrics();

    // The summary of a 200 reply over the `days` days ending today. Throws parseFailed for a body that
    // is no JSON object and apiError with status 200 when Gumroad says it did not succeed.
    static SpendSummary summarize(const HTTPResponse& response, int64_t days, Date now, const Calendar& calendar);
};

} // namespace tw
