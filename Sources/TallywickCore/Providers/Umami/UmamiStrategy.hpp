// Reads one Umami Cloud website with two requests one after the other: the daily series of sessions
// and page views over the last 30 days, then the range's visits, bounces and total time.
#pragma once

#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <string>

namespace tw {

class UmamiStrategy final : public UsageFetchStrategy {
public:
    // Milliseconds since 1970: from the start of the first of the 30 days ending today, to now.
    struct Range {
        int64_t start = 0;
        int64_t end = 0;

        bool operator==(const Range&) const = default;
    };

    std::string id() const override { return "umami.cloud"; }
    std::string displayName() const override { return "Cloud API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    static Range range(Date now);

    // The summary of the two 200 answers. Throws parseFailed when either body is not a JSON object;
    // missing series, unreadable points and missing statistics count as 0.
    static SpendSummary summarize(const HTTPResponse& series, const HTTPResponse& stats, Date now);
};

} // namespace tw
