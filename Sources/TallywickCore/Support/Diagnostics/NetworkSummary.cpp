// Folding request-log records into per-provider rows.
#include "Support/Diagnostics/NetworkSummary.hpp"

#include "Foundation/Numeric.hpp"

#include <algorithm>
#include <unordered_map>

namespace tw {
namespace {

// Folds log records into one row per provider in a single pass, then sorts the rows for display.
// The totals over all providers are not stored: each call adds up one field of the rows through
// this helper, which saturates like the per-row sums.
template <class F> int64_t sumOf(const std::vector<NetworkSummary::Row>& rows, F&& field) {
    int64_t total = 0;
    for (const auto& row : rows) {
        total = saturatingAdd(total, field(row));
    }
    return total;
}

} // namespace

NetworkSummary::NetworkSummary(const std::vector<NetworkRecord>& records, Date since_)
    : since(since_) {
    std::unordered_map<std::string, std::size_t> index;
    for (const NetworkRecord& record : records) {
        // A record that starts exactly at `since` counts.
        if (record.at < since) {
            continue;
        }
        // The map holds positions, not pointers, because rows may reallocate as it grows. A new
        // provider gets the current size, which is the slot the push_back below fills; a known one
        // keeps its position.
        auto [it, inserted] = index.try_emplace(record.provider, rows.size());
        if (inserted) {
            Row row;
            row.provider = record.provider;
            rows.push_back(std::move(row));
        }
        Row& row = rows[it->second];
        row.requests = saturatingAdd(row.requests, 1);
        // A 429 is above 399, so it raises both errors and rateLimited.
        if (record.isError()) {
            row.errors = saturatingAdd(row.errors, 1);
        }
        if (record.isRateLimited()) {
            row.rateLimited = saturatingAdd(row.rateLimited, 1);
            // Compares dates instead of taking the last one seen, so the latest rate limit wins in
            // whatever order the records come.
            if (!row.lastRateLimitAt || *row.lastRateLimitAt < record.at) {
                row.lastRateLimitAt = record.at;
            }
        }
        // Lines are read from a file anyone could edit, so the sums saturate rather than overflow.
        row.bytes = saturatingAdd(row.bytes, record.bytes);
        row.totalMilliseconds = saturatingAdd(row.totalMilliseconds, record.milliseconds);
        // A reason not seen before starts at 0 in the map.
        row.byReason[record.reason] = saturatingAdd(row.byReason[record.reason], 1);
    }
    // Sorting makes the positions in index stale, so it must come after the loop. Providers are
    // unique among the rows, so the name settles every tie.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.requests != b.requests) {
            return a.requests > b.requests;
        }
        return a.provider < b.provider;
    });
}

int64_t NetworkSummary::requests() const {
    return sumOf(rows, [](const Row& row) { return row.requests; });
}

int64_t NetworkSummary::errors() const {
    return sumOf(rows, [](const Row& row) { return row.errors; });
}

int64_t NetworkSummary::rateLimited() const {
    return sumOf(rows, [](const Row& row) { return row.rateLimited; });
}

} // namespace tw
