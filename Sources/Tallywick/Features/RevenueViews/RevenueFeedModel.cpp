// The feed's dividers.
#include "Features/RevenueViews/RevenueFeedModel.hpp"

namespace tw {

// Compares each id with the last one: ids a, b, c, b give true, false, true, false, so an earlier
// row that shares the last id goes without a divider too.
std::vector<bool> RevenueFeedModel::dividers(std::span<const RevenueBoard::Entry> entries) {
    std::vector<bool> out(entries.size(), false);
    if (entries.empty()) {
        return out;
    }
    const std::string last = entries.back().id();
    for (size_t index = 0; index + 1 < entries.size(); ++index) {
        out[index] = entries[index].id() != last;
    }
    return out;
}

} // namespace tw
