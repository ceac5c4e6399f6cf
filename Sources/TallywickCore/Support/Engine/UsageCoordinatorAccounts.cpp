// The coordinator's account administration: adding accounts with their keys, replacing a key,
// removing one account or all of them, editing accounts and settings, reordering, and telling
// token caches when the keys they came from go away.
#include "Support/Engine/UsageCoordinator.hpp"

#include "Foundation/Clock.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/KeychainPass.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/Engine/UsageCoordinatorDetail.hpp"

#include <algorithm>
#include <utility>

namespace tw {

using detail::BusyScope;
using detail::ChangeRefused;
using detail::itemNames;
using detail::keychainCategory;

void UsageCoordinator::addTokenDiscarder(TokenDiscarder discarder) {
    const std::lock_guard lock(discardersMutex_);
    discarders_.push_back(std::move(discarder));
}

void UsageCoordinator::discardTokens(const UUID& accountID) {
    // The service-account token cache is process-wide rather than registered: every coordinator's
    // accounts share it.
    GoogleServiceAccount::discardToken(accountID);
    std::vector<TokenDiscarder> discarders;
    {
        const std::lock_guard lock(discardersMutex_);
        discarders = discarders_;
    }
    for (const TokenDiscarder& discard : discarders) {
        discard(accountID);
    }
}

AccountConfig UsageCoordinator::addAccount(ProviderID providerID, std::string label,
                                           const std::optional<std::string>& secret,
                                           const std::optional<std::string>& secondarySecret,
                                           const KeychainAPI& keychain) {
    return addAccount(providerID, std::move(label), secret, secondarySecret, {}, keychain);
}

AccountConfig UsageCoordinator::addAccount(ProviderID providerID, std::string label,
                                           const std::optional<std::string>& secret,
                                           const std::optional<std::string>& secondarySecret,
                                           const std::map<std::string, std::string>& settings,
                                           const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    // Whatever a failure says while the keys are stored (the keyring's refusal, the undo's log
    // lines) holds neither of them.
    const detail::FetchSecrets::Scope blanking(
        detail::FetchSecrets::extendingAmbient({secret.value_or(""), secondarySecret.value_or("")}));
    AccountConfig record;
    record.id = UUID();
    record.providerID = providerID;
    record.label = std::move(label);
    record.enabled = true;
    record.alertsEnabled = true;
    record.countsInTotals = true;
    record.createdAt = Clock::now();
    const std::string primary = record.keychainReference();
    const std::string secondary = record.secondaryKeychainReference();

    // Keys first, so that a saved account never lacks them; a later failure takes them back.
    detail::Rollback rollback(*logger_, keychainCategory);
    if (secret && !secret->empty()) {
        keychain.write(primary, *secret);
        detail::undoWrite(rollback, keychain, primary);
    }
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(providerID);
    // The second value of such a provider is usually the account's own host, a setting and not a
    // secret. A provider whose host is set apart from its two keys (a store's consumer secret) would
    // have that secret written to the configuration file in the clear, so only a value that names a
    // host becomes the setting, and anything else is kept in the keychain like any second key.
    const bool secondIsHost = descriptor && descriptor->hostFromOverrideKey && secondarySecret &&
                              UsageFetcher::hostComponent(*secondarySecret).has_value();
    if (secondIsHost) {
        record.overrides[*descriptor->hostFromOverrideKey] = *secondarySecret;
    } else if (secondarySecret && !secondarySecret->empty()) {
        keychain.write(secondary, *secondarySecret);
        detail::undoWrite(rollback, keychain, secondary);
    }
    if (descriptor) {
        // A typed setting wins over a host that arrived as the second value.
        for (const auto& [key, value] : AccountSettings::overrides(descriptor->settings, settings)) {
            record.overrides[key] = value;
        }
    }

    const AppConfig saved = configStore_->mutate([&](AppConfig& config) { config.accounts.push_back(record); });
    rollback.dismiss();
    if (auto stored = saved.account(record.id)) {
        return *stored;
    }
    return record;
}

void UsageCoordinator::updateSecret(const UUID& accountID, std::string_view secret, bool secondary,
                                    const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    const detail::FetchSecrets::Scope blanking(detail::FetchSecrets::extendingAmbient({secret}));
    const std::optional<AccountConfig> account = configStore_->load().account(accountID);
    if (!account) {
        return;
    }
    keychain.write(secondary ? account->secondaryKeychainReference() : account->keychainReference(), secret);
    {
        const std::lock_guard lock(mutex_);
        errors_.erase(accountID);
        needsAction_.erase(accountID);
        failureCounts_[accountID] = 0;
        lastAttempt_.erase(accountID);
    }
    discardTokens(accountID);
}

std::optional<std::string> UsageCoordinator::removeAccount(const UUID& accountID, const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    // Both items of the account wait out a silent keyring once.
    const detail::KeychainPass pass(keychain);
    ItemsLeft left;
    removeAccountHoldingAdmin(accountID, pass, left);
    if (left.labels.empty()) {
        return std::nullopt;
    }
    return KeychainError::leftInKeyring(left.labels, *left.cause);
}

void UsageCoordinator::removeAccountHoldingAdmin(const UUID& accountID, const KeychainAPI& keychain, ItemsLeft& left) {
    const std::optional<AccountConfig> account = configStore_->load().account(accountID);
    if (!account) {
        return;
    }
    // The configuration goes first: should the save fail, the account keeps its keys and works on.
    const AppConfig saved = configStore_->mutate([&](AppConfig& config) {
        std::erase_if(config.accounts, [&](const AccountConfig& a) { return a.id == accountID; });
    });
    {
        const std::lock_guard lock(mutex_);
        // Marked before the history is cleared, so a fetch still in flight either finds the mark
        // or has its sample cleared here.
        removedIDs_.insert(accountID);
        snapshots_.erase(accountID);
        windowCache_.forget(accountID);
        errors_.erase(accountID);
        needsAction_.erase(accountID);
        failureCounts_.erase(accountID);
        lastAttempt_.erase(accountID);
        ledger_.forget(accountID);
    }
    historyStore_->clear(accountID);
    discardTokens(accountID);

    // An item another account still names (a shared or imported item name) stays.
    const std::set<std::string> stillNamed = itemNames(saved.accounts);
    // The items the provider keeps keys in: only those can hold a key the user must hear about.
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account->providerID);
    for (const bool secondary : {false, true}) {
        const std::string reference = secondary ? account->secondaryKeychainReference() : account->keychainReference();
        if (stillNamed.contains(reference)) {
            continue;
        }
        try {
            keychain.delete_(reference);
        } catch (const std::exception& error) {
            logger_->warning(keychainCategory, "could not delete " + reference + ": " + detail::loggedError(error));
            const bool holdsKey =
                descriptor == nullptr || (secondary ? descriptor->credentialKind.readsSecondarySecret()
                                                    : descriptor->credentialKind.readsPrimarySecret());
            const auto* keyringError = dynamic_cast<const KeychainError*>(&error);
            if (holdsKey && keyringError != nullptr) {
                left.labels.push_back(KeychainAPI::itemLabel(reference));
                if (!left.cause) {
                    left.cause = *keyringError;
                }
            }
        }
    }
}

std::optional<std::string> UsageCoordinator::resetEverything(const KeychainAPI& keychain) {
    const BusyScope busy(backupBusy_);
    const std::lock_guard admin(adminMutex_);
    const detail::KeychainPass pass(keychain);
    const AppConfig config = configStore_->load();
    ItemsLeft left;
    for (const AccountConfig& account : config.accounts) {
        removeAccountHoldingAdmin(account.id, pass, left);
    }
    // Also what accounts removed long ago left in the folder: after a reset no history is anyone's.
    historyStore_->clearAll();
    configStore_->save(AppConfig{});
    LedgerCopy copy;
    {
        const std::lock_guard lock(mutex_);
        copy = copyLedgerLocked();
    }
    saveLedger(copy);
    if (left.labels.empty()) {
        return std::nullopt;
    }
    return KeychainError::leftAfterReset(left.labels, *left.cause);
}

void UsageCoordinator::updateAccount(const std::function<void(AccountConfig&)>& mutate, const UUID& accountID) {
    configStore_->mutate([&](AppConfig& config) {
        const auto it = std::find_if(config.accounts.begin(), config.accounts.end(),
                                     [&](const AccountConfig& a) { return a.id == accountID; });
        if (it != config.accounts.end()) {
            mutate(*it);
        }
    });
}

UsageCoordinator::ConfigUpdate UsageCoordinator::updateConfig(const std::function<void(AppConfig&)>& mutate) {
    const SpendWindow before = configStore_->load().display.spendWindow;
    ConfigUpdate update{configStore_->mutate(mutate), {}};
    if (update.config.display.spendWindow != before) {
        update.alerts = refreshRangeBoundProviders();
    }
    return update;
}

bool UsageCoordinator::moveAccounts(const std::vector<UUID>& accountIDs, const UUID& anchor, Placement placement) {
    const std::set<UUID> moving(accountIDs.begin(), accountIDs.end());
    if (moving.empty() || moving.contains(anchor)) {
        return false;
    }
    try {
        configStore_->mutate([&](AppConfig& config) {
            const auto configured = [&](const UUID& id) { return config.account(id).has_value(); };
            if (!configured(anchor) || !std::all_of(moving.begin(), moving.end(), configured)) {
                throw ChangeRefused{};
            }
            std::vector<AccountConfig> moved;
            std::vector<AccountConfig> rest;
            for (AccountConfig& account : config.accounts) {
                (moving.contains(account.id) ? moved : rest).push_back(std::move(account));
            }
            auto at = std::find_if(rest.begin(), rest.end(), [&](const AccountConfig& a) { return a.id == anchor; });
            if (placement == Placement::after) {
                ++at;
            }
            rest.insert(at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
            config.accounts = std::move(rest);
        });
    } catch (const ChangeRefused&) {
        return false;
    }
    return true;
}

} // namespace tw
