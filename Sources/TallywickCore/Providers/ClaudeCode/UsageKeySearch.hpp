// Finds the quoted usage key in a large byte range. Most log bytes are tool output that never holds
// the key, so this search runs over nearly every byte read and must stay well ahead of the disk cache.
#pragma once

namespace tw::detail {

// The first occurrence of the seven bytes "usage" (quotes included) in [begin, end), or nullptr.
const char* findUsageKey(const char* begin, const char* end);

} // namespace tw::detail
