// Which tabs an account's detail offers, without Qt: the card always, first; the revenue feed when
// the board has entries; recurring revenue whenever the board carries a figure for it (0 too); the
// coding assistant's folders when the latest reading lists any. Always in declaration order.
#pragma once

#include "Support/Popover/AccountTab.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"

#include <vector>

namespace tw {

std::vector<AccountTab> available(const RevenueBoard& board, bool hasProjects);

} // namespace tw
