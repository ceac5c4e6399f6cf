// The coordinator's backups: sealing the configuration with every key that reads without a prompt,
// and adding a backup's new accounts and their keys, leaving nothing behind when a step fails.
#include "Support/Engine/UsageCoordinator.hpp"

#include "Config/ConfigBackup.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/KeychainPass.hpp"
#include "Support/Engine/UsageCoordinatorDetail.hpp"

#include <exception>
#include <optional>
#include <utility>

namespace tw {

using detail::BusyScope;
using detail::itemNames;
using detail::keychainCategory;

UsageCoordinator::ExportedBackup UsageCoordinator::exportBackup(std::string_view passphrase,
                                                                const KeychainAPI& keychain) {
    ConfigBackup::Contents contents;
    int64_t skipped = 0;
    {
        // The accounts and their keys are gathered as one picture: a reset, removal or import running
        // meanwhile would otherwise leave a "successful" backup of accounts whose keys were just deleted.
        const std::lock_guard admin(adminMutex_);
        contents.config = configStore_->load();
        for (const AccountConfig& account : contents.config.accounts) {
            // Never a prompt during an export: an item that needs approval leaves the account without keys.
            ConfigBackup::Secrets secrets;
            try {
                secrets.primary = keychain.read(account.keychainReference(), false);
                secrets.secondary = keychain.read(account.secondaryKeychainReference(), false);
            } catch (const std::exception&) {
                ++skipped;
                continue;
            }
            contents.secrets[account.id] = std::move(secrets);
        }
    }
    // The slow key derivation runs after the lock is let go.
    return ExportedBackup{ConfigBackup::seal(contents, passphrase), skipped};
}

UsageCoordinator::ImportedBackup UsageCoordinator::importBackup(std::string_view data, std::string_view passphrase,
                                                                const KeychainAPI& keyring) {
    const BusyScope busy(backupBusy_);
    // A keyring that did not answer for one account is not asked again for the next. Taking back a
    // key already written still gets its own try: it is what keeps the keyring free of strays.
    const detail::KeychainPass keychain(keyring);
    // The slow key derivation runs before any lock is taken.
    const ConfigBackup::Contents contents = ConfigBackup::open(data, passphrase);

    // Every key of the file is blanked from whatever a failure says while the import runs: a keyring
    // that quotes one account's key in another account's refusal says nothing of either.
    const auto fileSecrets = detail::FetchSecrets::extendingAmbient();
    for (const auto& [id, secrets] : contents.secrets) {
        for (const std::optional<std::string>* value : {&secrets.primary, &secrets.secondary}) {
            if (*value) {
                fileSecrets->add(**value);
            }
        }
    }
    const detail::FetchSecrets::Scope blanking(fileSecrets);

    const std::lock_guard admin(adminMutex_);
    const AppConfig current = configStore_->load();
    std::set<UUID> ids;
    for (const AccountConfig& account : current.accounts) {
        ids.insert(account.id);
    }
    std::set<std::string> namesInUse = itemNames(current.accounts);

    std::vector<AccountConfig> accepted;
    int64_t keysNotStored = 0;
    std::exception_ptr firstKeyFailure;
    // Every key written for an accepted account, taken back should the save fail.
    detail::Rollback written(*logger_, keychainCategory);
    for (AccountConfig record : contents.config.accounts) {
        if (ids.contains(record.id)) {
            continue;
        }
        // An item name from the file is honoured only while no other account uses it; otherwise its
        // keys would overwrite, and a later rollback or removal delete, another account's items.
        if (record.keychainReferenceOverride && (namesInUse.contains(record.keychainReference()) ||
                                                 namesInUse.contains(record.secondaryKeychainReference()))) {
            record.keychainReferenceOverride.reset();
        }
        const std::string primary = record.keychainReference();
        const std::string secondary = record.secondaryKeychainReference();
        if (namesInUse.contains(primary) || namesInUse.contains(secondary)) {
            // Even the default names belong to someone else (an item name made up to match this
            // id): left out like an account whose keys cannot be written.
            continue;
        }
        if (auto entry = contents.secrets.find(record.id); entry != contents.secrets.end()) {
            detail::Rollback mine(*logger_, keychainCategory);
            try {
                if (entry->second.primary) {
                    keychain.write(primary, *entry->second.primary);
                    detail::undoWrite(mine, keyring, primary);
                }
                if (entry->second.secondary) {
                    keychain.write(secondary, *entry->second.secondary);
                    detail::undoWrite(mine, keyring, secondary);
                }
            } catch (const std::exception&) {
                // Leaving the scope takes back what this account wrote; the account stays out, and
                // the caller hears why.
                ++keysNotStored;
                if (!firstKeyFailure) {
                    firstKeyFailure = std::current_exception();
                }
                continue;
            }
            written.adopt(mine);
        }
        ids.insert(record.id);
        namesInUse.insert(primary);
        namesInUse.insert(secondary);
        accepted.push_back(std::move(record));
    }

    if (accepted.empty() && firstKeyFailure) {
        // Not one new account could keep its keys (no keyring, or one that refuses): the import
        // failed as a whole, and the settings of the file are not taken over either.
        std::rethrow_exception(firstKeyFailure);
    }

    int64_t added = 0;
    std::vector<UUID> addedIDs;
    configStore_->mutate([&](AppConfig& config) {
        added = 0;
        addedIDs.clear();
        // Checked again on the configuration as saved, so nothing added meanwhile is duplicated.
        std::set<UUID> present;
        for (const AccountConfig& account : config.accounts) {
            present.insert(account.id);
        }
        for (const AccountConfig& record : accepted) {
            if (present.insert(record.id).second) {
                config.accounts.push_back(record);
                addedIDs.push_back(record.id);
                ++added;
            }
        }
        config.display = contents.config.display;
        config.alerts = contents.config.alerts;
    });
    written.dismiss();
    {
        // An account removed earlier in this run and now back from the backup is live again.
        const std::lock_guard lock(mutex_);
        for (const UUID& id : addedIDs) {
            removedIDs_.erase(id);
        }
    }
    ImportedBackup result{added, keysNotStored, {}};
    if (firstKeyFailure) {
        try {
            std::rethrow_exception(firstKeyFailure);
        } catch (const std::exception& error) {
            result.keyFailure = detail::loggedError(error);
        }
    }
    return result;
}

} // namespace tw
