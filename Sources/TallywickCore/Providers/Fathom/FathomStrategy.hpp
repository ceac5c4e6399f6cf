// Reads one Fathom site: one aggregation of the last 30 local days grouped by day, whose rows become
// visits per day with page views, bounces and visit time kept per day for the window's ratios.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

class FathomStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 30;

    std::string id() const override { return "fathom.aggregations"; }
    std::string displayName() const override { return "Aggregations API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The aggregation address for the 30 local days ending with the day of `now`, the site id as
    // one encoded query value and the dates as "yyyy-MM-dd 00:00:00" and "yyyy-MM-dd 23:59:59"
    // (the space sent as "%20"). Absent when the first day cannot be formed.
    static std::optional<URL> url(std::string_view site, Date now);

    // The 30 days ending today. The rows are the body itself when it is a JSON array of objects, or
    // its "data" member when the body is an object holding such an array; anything else is
    // parseFailed. Rows that cannot be dated count as nothing.
    static SpendSummary summarize(const HTTPResponse& response, Date now);
};

} // namespace tw
