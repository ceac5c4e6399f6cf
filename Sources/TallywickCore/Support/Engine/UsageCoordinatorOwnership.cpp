// The coordinator's keychain ownership: hints of stored keys, and copying keys that need the
// user's approval into items this build owns.
#include "Support/Engine/UsageCoordinator.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Engine/UsageCoordinatorDetail.hpp"

#include <algorithm>
#include <utility>

namespace tw {
namespace {

using detail::ChangeRefused;
using detail::keychainCategory;

constexpr std::size_t hintMinimumCharacters = 12;
constexpr std::size_t hintCharacters = 4;

// One keychain item an account's provider reads.
struct Item {
    std::string reference;
    bool secondary;
};

// A value read from one of an account's items.
struct Kept {
    bool secondary;
    std::string value;
};

// What reading an account's items found.
struct Found {
    std::vector<Kept> kept;
    // Values that read without a prompt.
    std::size_t silent = 0;
    // An item that holds a value this pass could not read.
    bool unreadable = false;
};

// The items the account's provider reads, primary first.
std::vector<Item> itemsOf(const ProviderDescriptor& descriptor, const AccountConfig& account) {
    std::vector<Item> items;
    if (descriptor.credentialKind.readsPrimarySecret()) {
        items.push_back({account.keychainReference(), false});
    }
    if (descriptor.credentialKind.readsSecondarySecret()) {
        items.push_back({account.secondaryKeychainReference(), true});
    }
    return items;
}

// Reads every item without a prompt and, where that fails, once more with the user's approval;
// counts the missing and the unreadable items into `result`.
Found readItems(const std::vector<Item>& items, const KeychainAPI& keychain, const LoggerAPI& logger,
                UsageCoordinator::OwnershipResult& result) {
    Found found;
    for (const Item& item : items) {
        try {
            if (auto value = keychain.read(item.reference, false)) {
                found.kept.push_back({item.secondary, std::move(*value)});
                ++found.silent;
            } else {
                ++result.missing;
            }
            continue;
        } catch (const std::exception&) {
            // Needs approval (or failed otherwise): ask the user once.
        }
        try {
            if (auto value = keychain.read(item.reference, true)) {
                found.kept.push_back({item.secondary, std::move(*value)});
            } else {
                ++result.missing;
            }
        } catch (const std::exception& error) {
            logger.warning(keychainCategory, "take ownership " + item.reference + ": " + detail::loggedError(error));
            ++result.failed;
            found.unreadable = true;
        }
    }
    return found;
}

// Points the account at the items named `name`; false when it is no longer configured or the
// configuration could not be saved.
bool pointAccountAt(ConfigStore& configStore, const LoggerAPI& logger, const AccountConfig& account,
                    const std::string& name) {
    try {
        configStore.mutate([&](AppConfig& stored) {
            const auto it = std::find_if(stored.accounts.begin(), stored.accounts.end(),
                                         [&](const AccountConfig& a) { return a.id == account.id; });
            if (it == stored.accounts.end()) {
                throw ChangeRefused{};
            }
            it->keychainReferenceOverride = name;
        });
        return true;
    } catch (const ChangeRefused&) {
        // Removed meanwhile: its copies are simply not needed.
    } catch (const std::exception& error) {
        logger.error(keychainCategory,
                     "take ownership could not save " + account.label + ": " + detail::loggedError(error));
    }
    return false;
}

} // namespace

std::string UsageCoordinator::OwnershipResult::summary() const {
    std::vector<std::string> parts;
    if (moved > 0) {
        parts.push_back("moved " + NumberText::integer(moved));
    }
    if (alreadyOwned > 0) {
        parts.push_back(NumberText::integer(alreadyOwned) + " already silent");
    }
    if (missing > 0) {
        parts.push_back(NumberText::integer(missing) + " empty");
    }
    if (failed > 0) {
        parts.push_back(NumberText::integer(failed) + " failed");
    }
    if (parts.empty()) {
        return "nothing to do";
    }
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += ", " + parts[i];
    }
    return text;
}

std::optional<std::string> UsageCoordinator::storedSecretHint(const UUID& accountID, bool secondary,
                                                              const KeychainAPI& keychain) {
    const std::optional<AccountConfig> account = configStore_->load().account(accountID);
    if (!account) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    try {
        value = keychain.read(secondary ? account->secondaryKeychainReference() : account->keychainReference(), false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!value) {
        return std::nullopt;
    }
    const std::size_t count = Text::characterCount(*value);
    if (count < hintMinimumCharacters) {
        return std::nullopt;
    }
    const std::string head = Text::prefixCharacters(*value, count - hintCharacters);
    return value->substr(head.size());
}

UsageCoordinator::OwnershipResult UsageCoordinator::takeOwnershipOfStoredKeys(const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    const AppConfig config = configStore_->load();
    OwnershipResult result;
    for (const AccountConfig& account : config.accounts) {
        const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account.providerID);
        if (!descriptor) {
            continue;
        }
        const std::vector<Item> items = itemsOf(*descriptor, account);
        if (items.empty()) {
            continue;
        }
        const Found found = readItems(items, keychain, *logger_, result);
        if (found.silent == items.size()) {
            result.alreadyOwned += static_cast<int64_t>(items.size());
            continue;
        }
        if (found.kept.empty()) {
            continue;
        }

        const std::string name = AccountConfig::keychainReference(UUID());
        const std::string secondaryName = name + ".secondary";
        // Copies the account does not end up pointing at are deleted again.
        detail::Rollback copies(*logger_, keychainCategory);
        int64_t writes = 0;
        bool uncopied = found.unreadable;
        for (const Kept& value : found.kept) {
            const std::string& target = value.secondary ? secondaryName : name;
            try {
                keychain.write(target, value.value);
                ++writes;
                detail::undoWrite(copies, keychain, target);
            } catch (const std::exception&) {
                logger_->error(keychainCategory, "take ownership could not write " + target);
                ++result.failed;
                uncopied = true;
            }
        }
        if (writes == 0) {
            continue;
        }
        // An account is only pointed at a set of items that holds every value it had.
        if (!uncopied && pointAccountAt(*configStore_, *logger_, account, name)) {
            copies.dismiss();
            result.moved += writes;
            logger_->info(keychainCategory, account.label + ": keys moved to an item this build owns");
        } else {
            copies.run();
            result.failed += writes;
        }
    }
    return result;
}

} // namespace tw
