// Request statistics per provider over a period: how many requests, errors and rate limits, how
// many bytes and how long they took, and why they were made. Computed on demand for diagnostics.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Diagnostics/NetworkRecord.hpp"
#include "Support/Diagnostics/RefreshReason.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct NetworkSummary {
    struct Row {
        std::string provider;
        int64_t requests = 0;
        int64_t errors = 0;
        int64_t rateLimited = 0;
        int64_t bytes = 0;
        int64_t totalMilliseconds = 0;
        std::map<RefreshReason, int64_t> byReason;
        std::optional<Date> lastRateLimitAt;

        // Truncated; 0 without requests.
        int64_t averageMilliseconds() const { return requests == 0 ? 0 : totalMilliseconds / requests; }

        bool operator==(const Row&) const = default;
    };

    Date since;
    // Most requests first; equal counts by provider text, ascending.
    std::vector<Row> rows;

    // Counts the records that start at or after `since`.
    NetworkSummary(const std::vector<NetworkRecord>& records, Date since);

    int64_t requests() const;
    int64_t errors() const;
    int64_t rateLimited() const;

    bool operator==(const NetworkSummary&) const = default;
};

} // namespace tw
