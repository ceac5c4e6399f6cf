// Model intern table behind one lock, held for one lookup-and-append or one read.
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"

#include "Providers/ClaudeCode/InternIndex.hpp"

#include <mutex>
#include <vector>

namespace tw {
namespace {

// Keeps parallel vectors in which one position holds a model's name, rate and estimate flag, with
// an index from name to position. Interning looks a name up and, when it is new, prices it and
// appends to all three; the readers take a position and hand back a copy. The store is one static
// object, and each of the four public functions takes its mutex.
struct Storage {
    std::mutex lock;
    std::vector<std::string> names;
    std::vector<std::optional<ClaudeModelPricing::Rate>> rates;
    std::vector<bool> estimated;
    detail::InternIndex index;
};

Storage& storage() {
    static Storage shared;
    return shared;
}

bool inRange(int32_t index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

} // namespace

int32_t ClaudeModelTable::intern(std::string_view name) {
    Storage& s = storage();
    std::lock_guard guard(s.lock);
    if (auto found = s.index.find(name); found != s.index.end()) {
        return found->second;
    }
    // Taken before the appends, so it is the position that name, rate and flag are about to fill.
    // The three must be pushed together, or later positions would stop matching.
    const auto next = static_cast<int32_t>(s.names.size());
    s.names.emplace_back(name);
    s.rates.push_back(ClaudeModelPricing::rate(name));
    s.estimated.push_back(ClaudeModelPricing::isEstimated(name));
    s.index.emplace(std::string(name), next);
    return next;
}

std::optional<std::string> ClaudeModelTable::name(int32_t index) {
    Storage& s = storage();
    std::lock_guard guard(s.lock);
    if (!inRange(index, s.names.size())) {
        return std::nullopt;
    }
    return s.names[static_cast<size_t>(index)];
}

std::optional<ClaudeModelPricing::Rate> ClaudeModelTable::rate(int32_t index) {
    Storage& s = storage();
    std::lock_guard guard(s.lock);
    if (!inRange(index, s.rates.size())) {
        return std::nullopt;
    }
    return s.rates[static_cast<size_t>(index)];
}

bool ClaudeModelTable::estimated(int32_t index) {
    Storage& s = storage();
    std::lock_guard guard(s.lock);
    return inRange(index, s.estimated.size()) && s.estimated[static_cast<size_t>(index)];
}

} // namespace tw
