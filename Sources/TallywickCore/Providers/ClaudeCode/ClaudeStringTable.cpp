// Folder and branch intern table behind one lock, held for one lookup-and-append or one read.
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"

#include "Providers/ClaudeCode/InternIndex.hpp"

#include <mutex>
#include <vector>

namespace tw {
namespace {

// Gives each distinct folder or branch text a position in one static vector and reads it back by
// that position, both under the same mutex.
struct Storage {
    std::mutex lock;
    std::vector<std::string> names;
    detail::InternIndex index;
};

Storage& storage() {
    static Storage shared;
    return shared;
}

} // namespace

int32_t ClaudeStringTable::intern(std::optional<std::string_view> text) {
    if (!text || text->empty()) {
        // name() reads this value back as absent, so a missing text needs no entry of its own.
        return -1;
    }
    Storage& s = storage();
    std::lock_guard guard(s.lock);
    if (auto found = s.index.find(*text); found != s.index.end()) {
        return found->second;
    }
    const auto next = static_cast<int32_t>(s.names.size());
    s.names.emplace_back(*text);
    s.index.emplace(std::string(*text), next);
    return next;
}

std::optional<std::string> ClaudeStringTable::name(int32_t index) {
    Storage& s = storage();
    std::lock_guard guard(s.lock);
    if (index < 0 || static_cast<size_t>(index) >= s.names.size()) {
        return std::nullopt;
    }
    // The copy is made while the lock is held, since a later intern() can move the strings.
    return s.names[static_cast<size_t>(index)];
}

} // namespace tw
