// Running totals per label (a service, product, list or database) that remember the order labels
// were first met, so that the leading label is the same on every fetch of the same response: of two
// equal totals, the one met first leads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw::detail {

class LabelTotals {
public:
    // Adds `value` to the label's total, starting it at 0 the first time the label is met.
    void add(std::string_view label, double value);

    // The label with the largest total: a later label takes the lead only when its total is strictly
    // greater. Absent when no label was added.
    std::optional<std::string> top() const;
    std::optional<double> total(std::string_view label) const;
    bool empty() const { return entries_.empty(); }
    // Labels with their totals, in the order they were first met.
    const std::vector<std::pair<std::string, double>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, double>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace tw::detail
