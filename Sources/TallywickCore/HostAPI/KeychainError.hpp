// Why a keyring operation failed, with the advice the user reads. A missing item is not an error:
// reads give absent and deletes succeed.
#pragma once

#include "Foundation/Error.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

    // What lies behind an unexpected status, so its text says what happened and what to do rather
    // than show a bare number.
    enum class Reason {
        unknown,
        noKeyring,         // nothing answers for the Secret Service on the session bus
        noSessionBus,      // the session bus itself cannot be reached
        promptDismissed,   // the keyring is locked and its unlock prompt was dismissed or could not be shown
        locked,            // the keyring is locked and no prompt could be shown
        refused,           // the keyring answered with an error of its own (its message is quoted)
        creationDismissed, // there was no keyring yet, and the prompt to create one was dismissed or
                           // could not be shown
        timedOut,          // the keyring did not answer in time (no prompt was showing)
    };

    // `name` is the item name, or another program's service name for foreign reads.
    static KeychainError notFound(std::string name);
    static KeychainError accessDenied(std::string name);
    static KeychainError interactionRequired(std::string name);
    // The name is kept for comparison but never shown: the advice is the same for every item.
    static KeychainError ownershipRequired(std::string name);
    // The reason follows from the status where the status says it (-128 dismissed, -25308 locked,
    // -25291 no keyring); any other status reads as a request the keyring could not complete.
    static KeychainError unexpectedStatus(int32_t status);
    // `serviceMessage` is the keyring's own text, quoted (scrubbed, one bounded line) for `refused`.
    // The advice of a refusal names Passwords and Keys only when `keyManagerInstalled`; otherwise it
    // points at the keyring itself.
    static KeychainError unexpectedStatus(int32_t status, Reason reason, std::string_view serviceMessage = {},
                                          bool keyManagerInstalled = true);
    static KeychainError encodingFailed();
    // The keyring stopped answering once it had been handed the key to store under `label`, so the
    // key may be stored all the same. An unexpected status of reason `timedOut`.
    static KeychainError storeUnconfirmed(std::string_view label);

    Kind kind() const noexcept { return kind_; }
    // The item or service name; "" for unexpectedStatus and encodingFailed.
    const std::string& name() const noexcept { return name_; }
    // The keychain service's status code; 0 for every case but unexpectedStatus.
    int32_t status() const noexcept { return status_; }
    // Why an unexpected status happened; `unknown` for the other cases.
    Reason reason() const noexcept { return reason_; }

    bool isNotFound() const noexcept { return kind_ == Kind::notFound; }
    bool isAccessDenied() const noexcept { return kind_ == Kind::accessDenied; }
    bool isInteractionRequired() const noexcept { return kind_ == Kind::interactionRequired; }
    bool isOwnershipRequired() const noexcept { return kind_ == Kind::ownershipRequired; }
    bool isUnexpectedStatus() const noexcept { return kind_ == Kind::unexpectedStatus; }
    bool isEncodingFailed() const noexcept { return kind_ == Kind::encodingFailed; }
    // The keyring did not answer: the calls after it in the same operation need not wait again.
    bool isTimedOut() const noexcept { return reason_ == Reason::timedOut; }

    // What the user reads when an account left the configuration but the keyring did not delete its
    // items (`labels`, the items' labels as the keyring shows them): the key may still be there, so
    // it can be removed by hand. `cause` words why.
    static std::string leftInKeyring(const std::vector<std::string>& labels, const KeychainError& cause);
    // The same for a reset, which removed every account: names up to three items, else their count.
    static std::string leftAfterReset(const std::vector<std::string>& labels, const KeychainError& cause);

    // Same case and same payload (the reason only words the text).
    bool operator==(const KeychainError& other) const noexcept {
        return kind_ == other.kind_ && name_ == other.name_ && status_ == other.status_;
    }

    // The most user-perceived characters of the keyring's own message that a text quotes.
    static constexpr size_t serviceMessageLimit = 160;

private:
    KeychainError(Kind kind, std::string name, int32_t status, Reason reason, std::string text);

    Kind kind_;
    std::string name_;
    int32_t status_;
    Reason reason_;
};

namespace detail {

// The keyring's own message as one quotable line: invalid UTF-8 gives "", every redaction rule is
// applied, each run of control characters and white space becomes one blank, both ends are
// trimmed, and a text longer than `limit` user-perceived characters keeps its first `limit` and "…".
std::string keyringMessageLine(std::string_view message, size_t limit);

} // namespace detail

} // namespace tw
