// Reads one GA4 property with one Data API report over the whole fetch window: active users per day
// as the series, with sessions, views, engaged sessions, new users and total session seconds per
// day, and six window metrics recomputed from those. The bearer token comes from the account's
// service-account key file.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class GoogleAnalyticsStrategy final : public UsageFetchStrategy {
public:
    // The ids every day of the series carries.
    static constexpr std::array<std::string_view, 5> dayMetricIDs{"sessions", "views", "engaged_sessions", "new_users",
                                                                  "session_seconds"};

    std::string id() const override { return "google-analytics.data-api"; }
    std::string displayName() const override { return "Data API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The property id in what the user typed: the number itself, "properties/" and the number, or a
    // copied Google Analytics address holding "/p<number>/" (or ending in "/p<number>").
    static std::optional<std::string> propertyID(std::string_view text);

    // The runReport address of a property, the id encoded as one path segment and ":runReport" kept
    // as written; absent when no address can be formed.
    static std::optional<URL> reportURL(std::string_view propertyID);

    // The summary of a 200 report over the `days` days ending today. Throws parseFailed when the
    // body is not a JSON object; rows it cannot read count as no traffic.
    static SpendSummary summarize(const HTTPResponse& response, Date now, int64_t days);
};

} // namespace tw
