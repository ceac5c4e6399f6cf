// What the coordinator's files share and nobody else needs: log categories, item-name sets, the
// busy flag of imports and resets, and the undo of a keychain write.
#pragma once

#include "Config/AccountConfig.hpp"
#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/Redaction.hpp"
#include "Support/Engine/Rollback.hpp"
#include "Support/Engine/UsageCoordinator.hpp"

#include <atomic>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

inline constexpr std::string_view refreshCategory = "refresh";
inline constexpr std::string_view alertsCategory = "alerts";
inline constexpr std::string_view keychainCategory = "keychain";

// An error's text as it may appear in a log line.
inline std::string loggedError(const std::exception& error) {
    return Redaction::scrub(error.what());
}

// Both keychain item names of every account in `accounts`.
inline std::set<std::string> itemNames(const std::vector<AccountConfig>& accounts) {
    std::set<std::string> names;
    for (const AccountConfig& account : accounts) {
        names.insert(account.keychainReference());
        names.insert(account.secondaryKeychainReference());
    }
    return names;
}

// Registers the deletion of an item just written, to run should a later step fail.
inline void undoWrite(Rollback& rollback, const KeychainAPI& keychain, const std::string& reference) {
    rollback.add("writing " + reference, [&keychain, reference] { keychain.delete_(reference); });
}

// Holds the import-or-reset flag for a scope; a second holder is refused instead of racing the first.
class BusyScope {
public:
    explicit BusyScope(std::atomic<bool>& flag)
        : flag_(flag) {
        if (flag_.exchange(true)) {
            throw UsageCoordinatorError::busy();
        }
    }
    ~BusyScope() { flag_.store(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<bool>& flag_;
};

// Thrown inside a configuration change to leave the file untouched.
struct ChangeRefused {};

} // namespace tw::detail
