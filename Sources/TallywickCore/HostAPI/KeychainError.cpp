// The user-facing texts of keychain failures, with the advice for each.
#include "HostAPI/KeychainError.hpp"

#include "Foundation/NumberText.hpp"

#include <utility>

namespace tw {

KeychainError::KeychainError(Kind kind, std::string name, int32_t status, std::string text)
    : MessageError(std::move(text))
    , kind_(kind)
    , name_(std::move(name))
    , status_(status) {}

KeychainError KeychainError::notFound(std::string name) {
    std::string text = "No Keychain item for " + name + ".";
    return KeychainError(Kind::notFound, std::move(name), 0, std::move(text));
}

KeychainError KeychainError::accessDenied(std::string name) {
    std::string text = "Keychain access denied for " + name + ". Allow Tallywick in Keychain Access, then retry.";
    return KeychainError(Kind::accessDenied, std::move(name), 0, std::move(text));
}

KeychainError KeychainError::interactionRequired(std::string name) {
    std::string text = name + " needs your approval. Open Tallywick and click Refresh, then choose Always Allow.";
    return KeychainError(Kind::interactionRequired, std::move(name), 0, std::move(text));
}

KeychainError KeychainError::ownershipRequired(std::string name) {
    return KeychainError(Kind::ownershipRequired, std::move(name), 0,
                         "This key was stored by an earlier build and cannot be reopened. Open Settings, Advanced, "
                         "and choose Take ownership of stored keys.");
}

KeychainError KeychainError::unexpectedStatus(int32_t status) {
    return KeychainError(Kind::unexpectedStatus, {}, status, "Keychain error " + NumberText::integer(status) + ".");
}

KeychainError KeychainError::encodingFailed() {
    return KeychainError(Kind::encodingFailed, {}, 0, "Keychain value was not valid UTF-8.");
}

} // namespace tw
