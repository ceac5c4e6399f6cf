// Why a keychain operation failed, with the advice the user reads. A missing item is not an error:
// reads give absent and deletes succeed.
#pragma once

#include "Foundation/Error.hpp"

#include <cstdint>
#include <string>

namespace tw {

class KeychainError : public MessageError {
public:
    enum class Kind {
        notFound,
        accessDenied,
        interactionRequired,
        ownershipRequired,
        unexpectedStatus,
        encodingFailed
    };

    // `name` is the item name, or another program's service name for foreign reads.
    static KeychainError notFound(std::string name);
    static KeychainError accessDenied(std::string name);
    static KeychainError interactionRequired(std::string name);
    // The name is kept for comparison but never shown: the advice is the same for every item.
    static KeychainError ownershipRequired(std::string name);
    static KeychainError unexpectedStatus(int32_t status);
    static KeychainError encodingFailed();

    Kind kind() const noexcept { return kind_; }
    // The item or service name; "" for unexpectedStatus and encodingFailed.
    const std::string& name() const noexcept { return name_; }
    // The keychain service's status code; 0 for every case but unexpectedStatus.
    int32_t status() const noexcept { return status_; }

    bool isNotFound() const noexcept { return kind_ == Kind::notFound; }
    bool isAccessDenied() const noexcept { return kind_ == Kind::accessDenied; }
    bool isInteractionRequired() const noexcept { return kind_ == Kind::interactionRequired; }
    bool isOwnershipRequired() const noexcept { return kind_ == Kind::ownershipRequired; }
    bool isUnexpectedStatus() const noexcept { return kind_ == Kind::unexpectedStatus; }
    bool isEncodingFailed() const noexcept { return kind_ == Kind::encodingFailed; }

    // Same case and same payload.
    bool operator==(const KeychainError& other) const noexcept {
        return kind_ == other.kind_ && name_ == other.name_ && status_ == other.status_;
    }

private:
    KeychainError(Kind kind, std::string name, int32_t status, std::string text);

    Kind kind_;
    std::string name_;
    int32_t status_;
};

} // namespace tw
