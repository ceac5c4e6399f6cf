// Reads a ClickHouse Cloud organisation's usage cost: picks the organisation (pinned by name or id,
// else the first listed), then reads its daily cost per service over the window, grand total first.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tw {

class ClickHouseCloudStrategy final : public UsageFetchStrategy {
public:
    struct Organization {
        // Never empty.
        std::string id;
        std::optional<std::string> name;

        bool operator==(const Organization&) const = default;
    };

    std::string id() const override { return "clickhouse-cloud.usage-cost"; }
    std::string displayName() const override { return "Usage cost"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The pinned organisation (its name ignoring case, else its id exactly), else the first listed.
    // Throws parseFailed for a body that is not a JSON object and notAvailable when the chosen
    // organisation has no id.
    static Organization organization(const HTTPResponse& response, const std::optional<std::string>& pinned);

    // The report summed over the `days` days ending with the day of `now`. Throws parseFailed when
    // the body is not a JSON object.
    static SpendSummary summarize(const HTTPResponse& response, int64_t days, Date now, const Calendar& calendar);
};

} // namespace tw
