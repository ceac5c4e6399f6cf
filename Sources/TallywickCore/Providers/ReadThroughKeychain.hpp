// The keychain handed to strategies during connection tests and the diagnosis: reads reach the real
// store, writes and deletes are dropped. A test runs with typed, unsaved values (and, for a new
// provider, a throwaway account id), so nothing it obtains may replace or add a stored secret.
#pragma once

#include "HostAPI/KeychainAPI.hpp"

#include <memory>
#include <utility>

namespace tw::detail {

class ReadThroughKeychain final : public KeychainAPI {
public:
    explicit ReadThroughKeychain(std::shared_ptr<const KeychainAPI> inner)
        : inner_(std::move(inner)) {}

    std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override {
        return inner_->read(reference, allowInteraction);
    }
    void write(std::string_view, std::string_view) const override {}
    // Nothing is stored again, so nothing was re-issued.
    bool reissue(std::string_view) const override { return false; }
    void delete_(std::string_view) const override {}
    std::optional<std::vector<uint8_t>> readForeign(std::string_view service, const std::optional<std::string>& account,
                                                    bool allowInteraction) const override {
        return inner_->readForeign(service, account, allowInteraction);
    }

    const std::shared_ptr<const KeychainAPI>& inner() const { return inner_; }

private:
    std::shared_ptr<const KeychainAPI> inner_;
};

} // namespace tw::detail
