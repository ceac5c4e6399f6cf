// The one owner of every configured account's live state: the latest snapshot, the per-window
// snapshot cache, the last error, the needs-action mark, the failure count, the last attempt, the
// rate-limit cool-down and the alert ledger. It decides which accounts are due, has them fetched,
// folds each outcome into that state (history, projection and alerts included) and administers
// accounts, their keys, backups, connection tests and keychain ownership.
//
// Locking. `mutex_` guards the state above and is only ever held for in-memory work: never across
// the configuration store, the history store, the fetcher, the keychain or a file write. Other calls
// therefore run while a fetch is in flight; the last-attempt stamp, set before a fetch starts, keeps
// a concurrent pass from picking the same account again. Administration calls that touch the
// keychain and the configuration together take `adminMutex_` first (never while holding `mutex_`),
// so that their write-save-undo sequences do not interleave. The ledger file is written outside the
// state lock from a copy tagged with a generation number; an older copy never replaces a newer one.
//
// The implementation is split by concern: UsageCoordinator.cpp (state and refresh), ...Accounts.cpp,
// ...Backup.cpp, ...Probes.cpp (connection tests and diagnosis) and ...Ownership.cpp (keychain).
#pragma once

#include "Alerts/AlertLedger.hpp"
#include "Alerts/PendingAlert.hpp"
#include "Config/AppConfig.hpp"
#include "Config/ConfigStore.hpp"
#include "Config/SpendWindow.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/Error.hpp"
#include "Foundation/UUID.hpp"
#include "History/HistoryStore.hpp"
#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/KeychainError.hpp"
#include "HostAPI/LoggerAPI.hpp"
#include "Providers/FetchOutcome.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/RefreshScheduler.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/Diagnostics/RefreshReason.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/Model/WindowCache.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tw {

class UsageCoordinator {
public:
    // What one pass of taking ownership of stored keys did, counted in keychain items.
    struct OwnershipResult {
        // Items copied under a new name that their account now uses.
        int64_t moved = 0;
        // Items of accounts all of whose items already read without a prompt.
        int64_t alreadyOwned = 0;
        // Items that do not exist.
        int64_t missing = 0;
        // Items unreadable even with approval, copies that could not be written, and copies deleted
        // again because their account was not moved to them.
        int64_t failed = 0;

        // "moved 1, 2 already silent, 3 empty, 4 failed" (only the non-zero parts), or "nothing to do".
        std::string summary() const;

        bool operator==(const OwnershipResult&) const = default;
    };

    // The bytes of a backup file and how many accounts went into it without their keys.
    struct ExportedBackup {
        std::string data;
        int64_t skipped = 0;
    };

    // What an import did: the accounts added, and the new accounts left out because their keys
    // could not be stored, with the first such failure's sentence.
    struct ImportedBackup {
        int64_t added = 0;
        int64_t keysNotStored = 0;
        std::string keyFailure;
    };

    // The configuration as saved, and the alerts that the window-bound refresh raised when the
    // change moved the spend window. The caller posts them like the alerts of any refresh.
    struct ConfigUpdate {
        AppConfig config;
        std::vector<PendingAlert> alerts;
    };

    // Where moved accounts land relative to the anchor account.
    enum class Placement { before, after };

    // Default-constructed: the caller has no ledger file, nothing is read or written.
    UsageCoordinator(std::shared_ptr<ConfigStore> configStore, std::shared_ptr<HistoryStore> historyStore,
                     UsageFetcher fetcher, std::shared_ptr<const LoggerAPI> logger,
                     std::optional<std::filesystem::path> ledgerURL);
    UsageCoordinator(const UsageCoordinator&) = delete;
    UsageCoordinator& operator=(const UsageCoordinator&) = delete;

    // --- State and refresh (never throw) ---

    AppConfig config();
    // One state per configured account whose provider this build knows, in configuration order.
    std::vector<AccountState> states(Date now);
    std::optional<AccountState> state(const UUID& accountID, Date now);
    // Refreshes that configured account at once, enabled or not, unless it is cooling down after a
    // rate limit; returns the alerts the new snapshot raised.
    std::vector<PendingAlert> refresh(const UUID& accountID, bool allowsInteraction, RefreshReason reason, Date now);
    // Refreshes every enabled account that is due, at most four at a time, and returns all new alerts.
    std::vector<PendingAlert> refreshDue(bool force, bool allowsInteraction, Date now);
    // Seconds until the next enabled account is due, within 30 to 1800.
    double nextRefreshDelay(Date now);

    // --- Administration (throw the keychain's or the configuration store's error unchanged) ---

    // Writes the keys first, then saves the new account; a failed save deletes the keys again.
    AccountConfig addAccount(ProviderID providerID, std::string label, const std::optional<std::string>& secret,
                             const std::optional<std::string>& secondarySecret, const KeychainAPI& keychain);
    // The same with the account's settings as typed: the values of the keys the provider declares go
    // into the new account's overrides (trimmed, blank ones left out); any other key is ignored, so
    // nothing but a declared setting reaches the configuration file this way.
    AccountConfig addAccount(ProviderID providerID, std::string label, const std::optional<std::string>& secret,
                             const std::optional<std::string>& secondarySecret,
                             const std::map<std::string, std::string>& settings, const KeychainAPI& keychain);
    // Stores the value in the account's primary (or secondary) item and makes the account due again.
    // An unknown id does nothing.
    void updateSecret(const UUID& accountID, std::string_view secret, bool secondary, const KeychainAPI& keychain);
    // Saves the configuration without the account first, then drops its history and state and deletes
    // its keychain items, except an item another configured account still names. An unknown id does
    // nothing. A refresh of the account still in flight leaves nothing behind when it ends. When the
    // keyring could not delete the items that held the account's keys, the account is gone all the
    // same, and the answer is the sentence telling the user which items are left; otherwise none.
    std::optional<std::string> removeAccount(const UUID& accountID, const KeychainAPI& keychain);
    // Gathers the configuration and every key that reads without a prompt, sealed with the passphrase.
    ExportedBackup exportBackup(std::string_view passphrase, const KeychainAPI& keychain);
    // Adds the backup's accounts that are not configured yet, with their keys, and takes over its
    // display and alert settings. An account whose keys cannot be stored is left out and counted;
    // when every new account is left out so, the import fails with the keyring's error and changes
    // nothing. One import or reset runs at a time.
    ImportedBackup importBackup(std::string_view data, std::string_view passphrase, const KeychainAPI& keychain);
    // Removes every account as removeAccount does, then saves the default configuration. When the
    // keyring could not delete items that held the accounts' keys, the answer is the sentence telling
    // the user which items (or how many) are left; otherwise none.
    std::optional<std::string> resetEverything(const KeychainAPI& keychain);
    // Applies `mutate` to the first account with that id and saves (also when none matched).
    void updateAccount(const std::function<void(AccountConfig&)>& mutate, const UUID& accountID);
    // Applies `mutate` to the configuration and saves; when the spend window changed, refreshes the
    // window-bound accounts before returning.
    ConfigUpdate updateConfig(const std::function<void(AppConfig&)>& mutate);
    // Moves the accounts with `accountIDs` (kept in their present order) just before or after the
    // account `anchor`. Ids are checked against the configuration as it is saved: when any of them
    // or the anchor is no longer configured, or the anchor is among the moved, nothing is saved and
    // the answer is false.
    bool moveAccounts(const std::vector<UUID>& accountIDs, const UUID& anchor, Placement placement);

    // Something that caches tokens derived from an account's keys (a provider exchanging a key for
    // a short-lived bearer token) registers here; it is told whenever the account's keys are replaced
    // or the account is removed, so that no token outlives the key it came from. Called outside the
    // state lock but inside an administration call; must not call back into the coordinator.
    using TokenDiscarder = std::function<void(const UUID& accountID)>;
    void addTokenDiscarder(TokenDiscarder discarder);

    // --- Connection tests and diagnosis (never throw, store nothing) ---

    FetchOutcome probe(const ProviderDescriptor& descriptor, const std::optional<std::string>& secret,
                       const std::optional<std::string>& secondarySecret,
                       const std::map<std::string, std::string>& overrides, Date now);
    std::optional<FetchOutcome> probe(const UUID& accountID, const std::optional<std::string>& secret,
                                      const std::optional<std::string>& secondarySecret,
                                      const std::map<std::string, std::string>& overrides, Date now);

    // --- Keychain ownership and hints (never throw) ---

    // The last four characters of a stored key of at least twelve; never prompts.
    std::optional<std::string> storedSecretHint(const UUID& accountID, bool secondary, const KeychainAPI& keychain);
    // Copies keys that need the user's approval into new items this build owns and points their
    // accounts at them. Old items are left in place.
    OwnershipResult takeOwnershipOfStoredKeys(const KeychainAPI& keychain);

    std::optional<FetchOutcome> diagnose(const UUID& accountID, bool allowsInteraction, Date now);

private:
    struct WindowFigures {
        int64_t days = 1;
        DateInterval interval;
    };

    static WindowFigures windowFigures(const AppConfig& config, Date now);

    // Timing rules over the current state; callers hold `mutex_`.
    detail::RefreshTimingState timingLocked(const UUID& accountID) const;
    std::optional<double> intervalLocked(const AccountConfig& account, const AppConfig& config, Date now) const;
    bool isDueLocked(const AccountConfig& account, const AppConfig& config, bool force, Date now) const;
    bool isCoolingDownLocked(const UUID& accountID, Date now) const;

    std::vector<PendingAlert> apply(const FetchOutcome& outcome, const AccountConfig& account, const AppConfig& config,
                                    Date now);
    std::vector<PendingAlert> applySuccess(const UsageSnapshot& snapshot, const AccountConfig& account,
                                           const AppConfig& config, Date now);
    void applyFailure(const FetchOutcome& outcome, const AccountConfig& account, const AppConfig& config, Date now);

    std::vector<PendingAlert> refreshRangeBoundProviders();

    // The items a removal could not delete that held an account's keys, and why the first stayed.
    struct ItemsLeft {
        std::vector<std::string> labels;
        std::optional<KeychainError> cause;
    };
    void removeAccountHoldingAdmin(const UUID& accountID, const KeychainAPI& keychain, ItemsLeft& left);
    void discardTokens(const UUID& accountID);

    // Takes a copy of the ledger for writing; the caller holds `mutex_`.
    struct LedgerCopy {
        AlertLedger ledger;
        uint64_t generation = 0;
    };
    LedgerCopy copyLedgerLocked();
    // Writes the copy unless a newer one was written already. Never holds `mutex_`.
    void saveLedger(const LedgerCopy& copy);

    const std::shared_ptr<ConfigStore> configStore_;
    const std::shared_ptr<HistoryStore> historyStore_;
    const UsageFetcher fetcher_;
    const std::shared_ptr<const LoggerAPI> logger_;
    const std::optional<std::filesystem::path> ledgerURL_;

    mutable std::mutex mutex_;
    std::unordered_map<UUID, UsageSnapshot> snapshots_;
    WindowCache windowCache_;
    std::unordered_map<UUID, std::string> errors_;
    std::unordered_set<UUID> needsAction_;
    std::unordered_map<UUID, int64_t> failureCounts_;
    std::unordered_map<UUID, Date> lastAttempt_;
    std::unordered_map<UUID, Date> cooldownUntil_;
    AlertLedger ledger_;
    // Accounts removed during this run: a fetch that was in flight when its account went away must
    // not bring back its history, ledger entry or alerts.
    std::unordered_set<UUID> removedIDs_;
    uint64_t ledgerGeneration_ = 0;

    std::mutex adminMutex_;
    // Set while an import or a reset runs; a second one is refused instead of racing the first.
    std::atomic<bool> backupBusy_{false};

    std::mutex discardersMutex_;
    std::vector<TokenDiscarder> discarders_;

    std::mutex ledgerFileMutex_;
    uint64_t ledgerWrittenGeneration_ = 0;
};

// Refusals of the coordinator's own (the other failures are the stores' and the keychain's).
class UsageCoordinatorError : public MessageError {
public:
    enum class Kind { busy };

    // Another import or reset is still running.
    static UsageCoordinatorError busy();

    Kind kind() const noexcept { return kind_; }
    bool operator==(const UsageCoordinatorError& other) const noexcept { return kind_ == other.kind_; }

private:
    UsageCoordinatorError(Kind kind, std::string text)
        : MessageError(std::move(text))
        , kind_(kind) {}
    Kind kind_;
};

} // namespace tw
