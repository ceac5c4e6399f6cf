// One pass over the keyring: a refresh of many accounts, an import, a removal. A keyring that did
// not answer one call of the pass is not asked again within it; every later call gets the same error
// at once, so a pass over eight accounts waits out one silence instead of eight. The next pass asks
// again. Every other outcome passes through unchanged.
#pragma once

#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/KeychainError.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::detail {

class KeychainPass final : public KeychainAPI {
public:
    explicit KeychainPass(std::shared_ptr<const KeychainAPI> inner)
        : owned_(std::move(inner))
        , inner_(*owned_) {}
    // `inner` must outlive the pass.
    explicit KeychainPass(const KeychainAPI& inner)
        : inner_(inner) {}

    std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override {
        return run([&] { return inner_.read(reference, allowInteraction); });
    }
    void write(std::string_view reference, std::string_view secret) const override {
        run([&] { inner_.write(reference, secret); });
    }
    bool reissue(std::string_view reference) const override {
        return run([&] { return inner_.reissue(reference); });
    }
    void delete_(std::string_view reference) const override {
        run([&] { inner_.delete_(reference); });
    }
    std::optional<std::vector<uint8_t>> readForeign(std::string_view service, const std::optional<std::string>& account,
                                                    bool allowInteraction) const override {
        return run([&] { return inner_.readForeign(service, account, allowInteraction); });
    }

private:
    template <class Call> auto run(Call&& call) const -> decltype(call()) {
        {
            const std::lock_guard lock(mutex_);
            if (silence_) {
                throw *silence_;
            }
        }
        try {
            return call();
        } catch (const KeychainError& error) {
            if (error.isTimedOut()) {
                const std::lock_guard lock(mutex_);
                if (!silence_) {
                    silence_ = error;
                }
            }
            throw;
        }
    }

    std::shared_ptr<const KeychainAPI> owned_;
    const KeychainAPI& inner_;
    mutable std::mutex mutex_;
    mutable std::optional<KeychainError> silence_;
};

} // namespace tw::detail
