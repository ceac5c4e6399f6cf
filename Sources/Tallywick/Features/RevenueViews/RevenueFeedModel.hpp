// Which rows of the revenue feed are followed by a divider. Rows are matched to entries by position,
// never by id: a board may hold one id twice, and both entries must still show.
#pragma once

#include "Support/Portfolio/RevenueBoard.hpp"

#include <span>
#include <vector>

namespace tw {

struct RevenueFeedModel {
    static constexpr double dividerOpacity = 0.35;
    static constexpr double dividerIndent = 40;

    // One flag per entry: a divider follows every row whose id differs from the last entry's id,
    // so the last row never has one.
    static std::vector<bool> dividers(std::span<const RevenueBoard::Entry> entries);
};

} // namespace tw
