// Label totals in first-met order.
#include "Providers/Shared/LabelTotals.hpp"

namespace tw::detail {

// Keeps totals in a vector in the order their labels were first added, with an index from label to
// position so that add and total need no scan. The two grow together in add, and the stored
// positions hold only while entries are neither removed nor reordered.
void LabelTotals::add(std::string_view label, double value) {
    const auto [found, inserted] = index_.try_emplace(std::string(label), entries_.size());
    if (inserted) {
        entries_.emplace_back(std::string(label), 0.0);
    }
    entries_[found->second].second += value;
}

std::optional<std::string> LabelTotals::top() const {
    const std::pair<std::string, double>* leader = nullptr;
    for (const auto& entry : entries_) {
        // The strict comparison leaves a tie with the label met first: a at 5, then b at 5, gives
        // a.
        if (leader == nullptr || entry.second > leader->second) {
            leader = &entry;
        }
    }
    if (leader == nullptr) {
        return std::nullopt;
    }
    return leader->first;
}

std::optional<double> LabelTotals::total(std::string_view label) const {
    const auto found = index_.find(std::string(label));
    if (found == index_.end()) {
        return std::nullopt;
    }
    return entries_[found->second].second;
}

} // namespace tw::detail
