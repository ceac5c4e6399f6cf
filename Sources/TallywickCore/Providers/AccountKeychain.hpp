// The keychain a refresh hands to its strategies. A strategy that stores a renewed grant names the
// item from the account id, but an account with its own item name keeps its secrets elsewhere; a
// write under the id-built name would leave the item the next fetch reads stale and create a stray
// one. Reads and writes addressed to the id-built names therefore reach the account's effective
// items, the very items this fetch read, so a strategy that reads its item again (to find what a
// concurrent fetch renewed) sees what it stored. Everything else passes through unchanged.
#pragma once

#include "Config/AccountConfig.hpp"
#include "HostAPI/KeychainAPI.hpp"

#include <memory>
#include <string>
#include <utility>

namespace tw::detail {

class AccountKeychain final : public KeychainAPI {
public:
    AccountKeychain(std::shared_ptr<const KeychainAPI> inner, const AccountConfig& account)
        : inner_(std::move(inner))
        , builtPrimary_(AccountConfig::keychainReference(account.id))
        , builtSecondary_(AccountConfig::secondaryKeychainReference(account.id))
        , primary_(account.keychainReference())
        , secondary_(account.secondaryKeychainReference()) {}

    // Whether an account needs this wrapper at all: only when its items are not the id-built ones.
    static bool redirects(const AccountConfig& account) {
        return account.keychainReference() != AccountConfig::keychainReference(account.id);
    }

    std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override {
        return inner_->read(target(reference), allowInteraction);
    }
    void write(std::string_view reference, std::string_view secret) const override {
        inner_->write(target(reference), secret);
    }
    bool reissue(std::string_view reference) const override { return inner_->reissue(reference); }
    void delete_(std::string_view reference) const override { inner_->delete_(reference); }
    std::optional<std::vector<uint8_t>> readForeign(std::string_view service, const std::optional<std::string>& account,
                                                    bool allowInteraction) const override {
        return inner_->readForeign(service, account, allowInteraction);
    }

private:
    std::string_view target(std::string_view reference) const {
        if (reference == builtPrimary_) {
            return primary_;
        }
        if (reference == builtSecondary_) {
            return secondary_;
        }
        return reference;
    }

    std::shared_ptr<const KeychainAPI> inner_;
    std::string builtPrimary_;
    std::string builtSecondary_;
    std::string primary_;
    std::string secondary_;
};

} // namespace tw::detail
