// The offered tabs.
#include "Features/RevenueViews/AccountTabAvailability.hpp"

namespace tw {

// Tests the board and the flag in a fixed order, so the overview comes first and the list is never
// empty.
std::vector<AccountTab> available(const RevenueBoard& board, bool hasProjects) {
    std::vector<AccountTab> tabs{AccountTab::overview};
    if (board.hasFeed()) {
        tabs.push_back(AccountTab::activity);
    }
    if (board.hasMRR()) {
        tabs.push_back(AccountTab::mrr);
    }
    if (hasProjects) {
        tabs.push_back(AccountTab::projects);
    }
    return tabs;
}

} // namespace tw
