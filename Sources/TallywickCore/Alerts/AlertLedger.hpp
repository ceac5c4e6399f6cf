// Which alert keys have already been announced for each account within its current cycle, so a
// threshold, a failed payment or a domain band is announced once and not on every refresh. A plain
// value; its owner loads it from and saves it to "alert-ledger.json" in the configuration folder.
#pragma once

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/UUID.hpp"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tw {

struct AlertLedger {
    // Account (upper-case UUID text) → cycle identity → keys fired in that cycle.
    std::map<std::string, std::map<std::string, std::set<std::string>>> fired;

    static constexpr std::string_view fileName = "alert-ledger.json";

    bool hasFired(const UUID& accountID, std::string_view cycle, std::string_view key) const;
    // Adds the key to the cycle and drops every other cycle of the account, so an account whose
    // cycle has moved on forgets the previous cycle's keys at the first alert of the new one.
    void markFired(const UUID& accountID, std::string_view cycle, std::string_view key);
    // Keeps only `keys` in that cycle's set. A cycle the account does not hold stays absent.
    void retain(const UUID& accountID, std::string_view cycle, const std::set<std::string>& keys);
    void forget(const UUID& accountID);

    // {"fired":{UUID:{cycle:[keys]}}}. Decoding requires "fired" and reads each array as a set.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static AlertLedger decode(const JSONDecoder::KeyedContainer& c);

    // The ledger in `file`. A missing, unreadable, oversized or undecodable file gives an empty
    // ledger: the worst a lost ledger does is announce an alert of the current cycle once more.
    static AlertLedger load(const std::filesystem::path& file);
    // Replaces `file` atomically with the compact JSON form, private to the user (0600); the
    // folder must exist. Throws FileError (or EncodingError) and leaves the old file in place.
    void save(const std::filesystem::path& file) const;

    bool operator==(const AlertLedger&) const = default;
};

} // namespace tw
