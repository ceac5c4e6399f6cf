// The form in which the log scanner keeps every priced request it has read: 48 bytes, with the
// working folder, branch and session folded into one index of a context table and the token counts
// held in 32 bits, saturating. Hundreds of thousands of these are held, once, for as long as their
// logs are listed.
#pragma once

#include "Foundation/Date.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace tw {

// Input, output, five-minute cache write, one-hour cache write and cache read, in that order.
using ClaudeTokenCounts = std::array<int32_t, 5>;

constexpr int32_t saturatingTokenCount(int64_t count) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Each count the larger of the two: a response streamed as several lines only grows its counts.
constexpr ClaudeTokenCounts largestCounts(const ClaudeTokenCounts& a, const ClaudeTokenCounts& b) {
    ClaudeTokenCounts result{};
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = std::max(a[i], b[i]);
    }
    return result;
}

// Where a request was made: shared by every request of one session in one folder and branch.
struct ClaudeUsageContext {
    int32_t folderIndex = -1; // into ClaudeStringTable, -1 for none
    int32_t branchIndex = -1; // into ClaudeStringTable, -1 for none
    uint64_t sessionHash = 0;

    bool operator==(const ClaudeUsageContext&) const = default;
};

struct ClaudeUsageRecord {
    uint64_t requestIDHash = 0;
    Date at;
    int32_t modelIndex = 0;   // into ClaudeModelTable once stored (into a file's own list while read)
    int32_t contextIndex = 0; // into the scanner's context table (a file's own list while read)
    ClaudeTokenCounts tokens{};

    bool operator==(const ClaudeUsageRecord&) const = default;
};

static_assert(sizeof(ClaudeUsageRecord) <= 48, "records are held by the hundred thousand");

} // namespace tw
