// The last check of a provider's snapshot before it leaves the strategy: every figure must be a
// finite number. Amounts read from a response are finite one by one, but adding very large ones can
// overflow to infinity, which no view can show and no stored document can hold.
#pragma once

#include "Support/Model/UsageSnapshot.hpp"

#include <string>
#include <string_view>

namespace tw::detail {

// The parseFailed detail of a figure that overflowed.
inline constexpr std::string_view tooLargeToRead = "the figures were too large to read";

// Returns the snapshot unchanged when used, limit, remaining, every extra window and every figure of
// the spend summary (today, window, each day and each day's metrics, the window metrics) is finite;
// otherwise throws
// ProviderError::parseFailed(provider, tooLargeToRead).
UsageSnapshot requireFiniteSnapshot(UsageSnapshot snapshot, const std::string& provider);

} // namespace tw::detail
