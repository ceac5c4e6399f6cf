// The alert ledger's operations and its file.
#include "Alerts/AlertLedger.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/FileManager.hpp"

#include <cstddef>
#include <optional>

namespace tw {

namespace {

// Far beyond any real ledger (a few keys per account); a larger file is not ours to parse.
constexpr std::size_t maximumFileBytes = 4 * 1024 * 1024;

} // namespace

// Looks up with find and not with operator[], so a query never adds an empty account or cycle. An
// unknown account or cycle means not fired.
bool AlertLedger::hasFired(const UUID& accountID, std::string_view cycle, std::string_view key) const {
    const auto account = fired.find(accountID.uuidString());
    if (account == fired.end()) {
        return false;
    }
    const auto keys = account->second.find(std::string(cycle));
    return keys != account->second.end() && keys->second.contains(std::string(key));
}

// After "used-80" in a cycle, marking "waste" in the same cycle leaves both keys; marking it in
// another cycle leaves "waste" alone. Marking a key twice changes nothing, as the keys form a set.
void AlertLedger::markFired(const UUID& accountID, std::string_view cycle, std::string_view key) {
    auto& cycles = fired[accountID.uuidString()];
    std::set<std::string> keys;
    if (auto current = cycles.find(std::string(cycle)); current != cycles.end()) {
        keys = std::move(current->second);
    }
    keys.emplace(key);
    // Must come after the current keys were moved out above, or they would be lost with the old
    // cycles.
    cycles.clear();
    cycles.emplace(std::string(cycle), std::move(keys));
}

void AlertLedger::retain(const UUID& accountID, std::string_view cycle, const std::set<std::string>& keys) {
    const auto account = fired.find(accountID.uuidString());
    if (account == fired.end()) {
        return;
    }
    const auto current = account->second.find(std::string(cycle));
    if (current == account->second.end()) {
        return;
    }
    // The cycle itself stays even if its set ends up empty; hasFired answers false for it either
    // way.
    std::erase_if(current->second, [&](const std::string& key) { return !keys.contains(key); });
}

void AlertLedger::forget(const UUID& accountID) {
    fired.erase(accountID.uuidString());
}

void AlertLedger::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("fired", fired);
}

AlertLedger AlertLedger::decode(const JSONDecoder::KeyedContainer& c) {
    AlertLedger ledger;
    ledger.fired = c.decode<decltype(fired)>("fired");
    return ledger;
}

AlertLedger AlertLedger::load(const std::filesystem::path& file) {
    removeStaleTemporaries(file);
    try {
        // The extra byte separates the cases: a result of 4194304 bytes is still parsed, one of
        // 4194305 is refused.
        const std::optional<std::string> bytes = readFile(file, maximumFileBytes + 1);
        if (!bytes || bytes->size() > maximumFileBytes) {
            return {};
        }
        // Only the two error types caught below turn into an empty ledger; anything else thrown
        // passes to the caller.
        return JSONDecoder().decode<AlertLedger>(*bytes);
    } catch (const FileError&) {
        return {};
    } catch (const DecodingError&) {
        return {};
    }
}

void AlertLedger::save(const std::filesystem::path& file) const {
    // The encoder's defaults: compact, members in the order written.
    writeAtomically(file, JSONEncoder().encode(*this), 0600);
}

} // namespace tw
