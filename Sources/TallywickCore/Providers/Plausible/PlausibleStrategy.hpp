// Reads one Plausible site with one Stats API query over the fetch window: unique visitors per day
// as the series, with page views, visits, bounces and total visit seconds per day, from which the
// window's page views, visits, bounce rate and visit duration are recomputed.
#pragma once

#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

class PlausibleStrategy final : public UsageFetchStrategy {
public:
    // The ids every day of the series carries.
    static constexpr std::array<std::string_view, 4> dayFigureIDs{"pageviews", "visits", "bounces", "duration_total"};

    std::string id() const override { return "plausible.query"; }
    std::string displayName() const override { return "Stats API v2"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The summary of a 200 answer over the `days` days ending today. Throws parseFailed when the
    // body is not a JSON object; missing results and unreadable rows count as no traffic.
    static SpendSummary summarize(const HTTPResponse& response, int64_t days, Date now);
};

} // namespace tw
