// One priced request read from a local assistant log. Small on purpose: strings live once in the
// intern tables and entries carry only their indexes and hashes.
#pragma once

#include "Foundation/Date.hpp"

#include <cstdint>

namespace tw {

struct ClaudeLogEntry {
    uint64_t requestIDHash = 0; // key for removing duplicates
    Date at;
    int32_t modelIndex = 0; // into ClaudeModelTable
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;
    int64_t cacheWrite5mTokens = 0;
    int64_t cacheWrite1hTokens = 0;
    int64_t cacheReadTokens = 0;
    int32_t folderIndex = -1; // into ClaudeStringTable, -1 when the line names no folder
    int32_t branchIndex = -1; // into ClaudeStringTable, -1 when the line names no branch
    uint64_t sessionHash = 0;

    bool operator==(const ClaudeLogEntry&) const = default;
};

} // namespace tw
