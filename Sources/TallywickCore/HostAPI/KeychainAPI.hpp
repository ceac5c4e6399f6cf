// The one way the core reaches stored secrets. Calls are synchronous and may block while the
// system asks the user; implementations accept calls from many threads at once.
#pragma once

#include "HostAPI/KeychainError.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class KeychainAPI {
public:
    virtual ~KeychainAPI() = default;

    // The secret stored under `reference` in this program's own service; absent when there is no
    // such item or its bytes are not UTF-8. Without interaction nothing may prompt: an item that
    // cannot be opened silently throws ownershipRequired. With interaction a refusal throws
    // accessDenied. Other failures throw unexpectedStatus.
    virtual std::optional<std::string> read(std::string_view reference, bool allowInteraction) const = 0;

    // Creates the item or replaces its secret. encodingFailed when `secret` is not UTF-8;
    // otherwise unexpectedStatus (or accessDenied when the system refuses).
    virtual void write(std::string_view reference, std::string_view secret) const = 0;

    // Stores an existing item again under the running build: false when there is none, true when
    // it was stored again. A failing step throws its error; the secret is never left deleted.
    virtual bool reissue(std::string_view reference) const = 0;

    // Removes the item; a missing item is no error. Other failures throw unexpectedStatus.
    virtual void delete_(std::string_view reference) const = 0;

    // Another program's generic-password item by service (and account, when given); absent when it
    // does not exist. Without interaction only existence is tested and an existing item throws
    // interactionRequired(service). With interaction the secret is read, waiting a bounded time for
    // the user; no answer in time also throws interactionRequired, a refusal accessDenied.
    virtual std::optional<std::vector<uint8_t>>
    readForeign(std::string_view service, const std::optional<std::string>& account, bool allowInteraction) const = 0;

    // The label an item of this program's own gets when it is created, which is how the user finds it
    // in the keyring's manager.
    static std::string itemLabel(std::string_view reference) { return "Tallywick: " + std::string(reference); }
};

} // namespace tw
