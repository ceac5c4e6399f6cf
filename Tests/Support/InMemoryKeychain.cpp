// In-memory keychain with the real store's status tables.
#include "Support/InMemoryKeychain.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>

namespace tw::test {

namespace {

// Answers keychain calls from maps in memory. An operation is logged first, then gets a status
// from what is stored; a matching script replaces that status, and a switch turns it into a value
// or a KeychainError. `reissue` has no status of its own: it is built from `read`, `delete_` and
// `write`, so scripts for those three steer it. One non-recursive mutex guards the items, scripts
// and log, so the private helpers expect it to be held and must not lock it again.
KeychainError unexpected(int32_t status) {
    // `noAnswer` is no platform code, so it must not reach the error as a status; the error
    // carries `notAvailable` and the reason `timedOut` instead.
    if (status == InMemoryKeychain::noAnswer) {
        return KeychainError::unexpectedStatus(InMemoryKeychain::notAvailable, KeychainError::Reason::timedOut);
    }
    return KeychainError::unexpectedStatus(status);
}

} // namespace

InMemoryKeychain& InMemoryKeychain::store(std::string reference, std::string secret) {
    std::lock_guard lock(mutex_);
    items_[std::move(reference)] = std::move(secret);
    return *this;
}

std::optional<std::string> InMemoryKeychain::stored(std::string_view reference) const {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(reference);
    return found == items_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::map<std::string, std::string> InMemoryKeychain::items() const {
    std::lock_guard lock(mutex_);
    return {items_.begin(), items_.end()};
}

InMemoryKeychain& InMemoryKeychain::storeForeign(std::string service, std::optional<std::string> account,
                                                 std::vector<uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    foreign_[{std::move(service), std::move(account)}] = std::move(bytes);
    return *this;
}

InMemoryKeychain& InMemoryKeychain::answer(KeychainOperation operation, std::string reference, int32_t status,
                                           int times) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(Scripted{operation, std::move(reference), status, times});
    return *this;
}

InMemoryKeychain& InMemoryKeychain::answerEverywhere(KeychainOperation operation, int32_t status, int times) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(Scripted{operation, std::nullopt, status, times});
    return *this;
}

InMemoryKeychain& InMemoryKeychain::requireApproval(std::string reference) {
    std::lock_guard lock(mutex_);
    needsApproval_.insert(std::move(reference));
    return *this;
}

std::vector<KeychainCall> InMemoryKeychain::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<KeychainCall> InMemoryKeychain::calls(KeychainOperation operation) const {
    std::vector<KeychainCall> result;
    std::lock_guard lock(mutex_);
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
                 [operation](const KeychainCall& call) { return call.operation == operation; });
    return result;
}

void InMemoryKeychain::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void InMemoryKeychain::watchNextCall() {
    std::lock_guard lock(mutex_);
    watching_ = true;
    // Drops a call caught by an earlier watch, so a wait cannot return a stale one.
    watched_.reset();
}

std::optional<KeychainCall> InMemoryKeychain::waitForWatchedCall(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a call that arrived between `watchNextCall` and
    // here returns at once. After a timeout `watched_` is still empty and is returned that way.
    callArrived_.wait_for(lock, timeout, [&] { return watched_.has_value(); });
    return watched_;
}

void InMemoryKeychain::recordLocked(KeychainCall call) const {
    // Only the first call after `watchNextCall` is kept; later ones are just logged until the
    // watch is set again.
    if (watching_ && !watched_) {
        watched_ = call;
        callArrived_.notify_all();
    }
    calls_.push_back(std::move(call));
}

std::optional<int32_t> InMemoryKeychain::scripted(KeychainOperation operation, std::string_view reference) const {
    // The most recent matching script wins, so a test can override an earlier, broader one.
    for (auto it = scripts_.rbegin(); it != scripts_.rend(); ++it) {
        // A negative `remaining` marks a used-up script, which lets an older matching one apply
        // again.
        if (it->operation != operation || (it->reference && *it->reference != reference) || it->remaining < 0) {
            continue;
        }
        const int32_t status = it->status;
        // With `times` 2 the count goes 2, 1 on the first call, then 0 on the second, which is
        // turned into -1 at once. Left at 0, the script would count as unlimited. A script that
        // starts at 0 skips this block and stays in force.
        if (it->remaining > 0 && --it->remaining == 0) {
            it->remaining = -1; // used up
        }
        return status;
    }
    return std::nullopt;
}

const std::vector<uint8_t>* InMemoryKeychain::foreignItem(std::string_view service,
                                                          const std::optional<std::string>& account) const {
    for (const auto& [key, bytes] : foreign_) {
        // An absent `account` accepts any item of the service, and the first in key order wins.
        // The pointer returned leads into `foreign_`, so callers copy the bytes before they
        // release the mutex.
        if (key.first == service && (!account || key.second == account)) {
            return &bytes;
        }
    }
    return nullptr;
}

std::optional<std::string> InMemoryKeychain::read(std::string_view reference, bool allowInteraction) const {
    std::unique_lock lock(mutex_);
    recordLocked(KeychainCall{KeychainOperation::read, std::string(reference), allowInteraction});
    const auto found = items_.find(reference);
    int32_t status = found == items_.end() ? itemNotFound : success;
    // The mark is checked without regard to whether the item exists, so a marked but missing
    // reference also meets `interactionNotAllowed`.
    if (!allowInteraction && needsApproval_.contains(reference)) {
        status = interactionNotAllowed;
    }
    // A script outranks both the contents and the approval mark.
    status = scripted(KeychainOperation::read, reference).value_or(status);
    // The value is copied while the lock is held, because `found` may be invalid once another
    // thread can delete the item.
    std::optional<std::string> value = found == items_.end() ? std::nullopt : std::optional<std::string>(found->second);
    lock.unlock();

    switch (status) {
    case success:
        // A scripted `success` on a missing item leaves `value` empty, so the result is absent
        // rather than an error. Stored bytes that are not UTF-8 read as absent too.
        if (value && !Text::isValidUTF8(*value)) {
            return std::nullopt;
        }
        return value;
    case itemNotFound:
        return std::nullopt;
    case interactionNotAllowed:
        throw KeychainError::ownershipRequired(std::string(reference));
    case authFailed:
        // The same status means a refusal if the user could be asked, but only a need for approval
        // if not.
        if (allowInteraction) {
            throw KeychainError::accessDenied(std::string(reference));
        }
        throw KeychainError::ownershipRequired(std::string(reference));
    case userCanceled:
        throw KeychainError::accessDenied(std::string(reference));
    default:
        throw unexpected(status);
    }
}

void InMemoryKeychain::write(std::string_view reference, std::string_view secret) const {
    std::lock_guard lock(mutex_);
    recordLocked(KeychainCall{KeychainOperation::write, std::string(reference), false});
    // This comes before the script lookup, so a secret that is not UTF-8 is logged as a write but
    // uses up no scripted answer.
    if (!Text::isValidUTF8(secret)) {
        throw KeychainError::encodingFailed();
    }
    const bool exists = items_.find(reference) != items_.end();
    const int32_t status = scripted(KeychainOperation::write, reference).value_or(exists ? success : itemNotFound);
    switch (status) {
    case success:
    case itemNotFound: // the update found nothing, so the item is created
        items_[std::string(reference)] = std::string(secret);
        return;
    case userCanceled:
    case interactionNotAllowed:
        throw KeychainError::accessDenied(std::string(reference));
    default:
        throw unexpected(status);
    }
}

bool InMemoryKeychain::reissue(std::string_view reference) const {
    {
        std::lock_guard lock(mutex_);
        // The lock ends with this block because `read`, `delete_` and `write` each take the mutex
        // themselves. A full reissue therefore logs four calls: reissue, read, delete, write.
        recordLocked(KeychainCall{KeychainOperation::reissue, std::string(reference), true});
    }
    // An error thrown here or by `delete_` leaves the item in place, since nothing has been erased
    // yet.
    const auto secret = read(reference, true);
    if (!secret) {
        return false;
    }
    delete_(reference);
    try {
        write(reference, *secret);
    } catch (...) {
        // Never leave the secret deleted because the second half failed.
        std::lock_guard lock(mutex_);
        // Puts the secret straight into the map, since going through `write` could meet the same
        // scripted failure again. The lock taken inside `write` was already released when its
        // exception left it.
        items_[std::string(reference)] = *secret;
        throw;
    }
    return true;
}

void InMemoryKeychain::delete_(std::string_view reference) const {
    std::lock_guard lock(mutex_);
    recordLocked(KeychainCall{KeychainOperation::delete_, std::string(reference), false});
    const auto found = items_.find(reference);
    const int32_t status =
        scripted(KeychainOperation::delete_, reference).value_or(found == items_.end() ? itemNotFound : success);
    // Deleting an absent item is no error; any other status throws before the erase, so the item
    // survives.
    if (status != success && status != itemNotFound) {
        throw unexpected(status);
    }
    if (found != items_.end()) {
        items_.erase(found);
    }
}

std::optional<std::vector<uint8_t>> InMemoryKeychain::readForeign(std::string_view service,
                                                                  const std::optional<std::string>& account,
                                                                  bool allowInteraction) const {
    std::unique_lock lock(mutex_);
    // The probe is logged as non-interactive even when the caller allows interaction, because only
    // the later read may ask the user.
    recordLocked(KeychainCall{KeychainOperation::probeForeign, std::string(service), false});
    const auto* item = foreignItem(service, account);
    const int32_t probe = scripted(KeychainOperation::probeForeign, service).value_or(item ? success : itemNotFound);
    if (probe == itemNotFound) {
        return std::nullopt;
    }
    if (probe != success) {
        throw unexpected(probe);
    }
    // The probe has already answered for absent items, so a background caller learns that an item
    // exists but never gets its bytes, and no `readForeign` call is logged.
    if (!allowInteraction) {
        throw KeychainError::interactionRequired(std::string(service));
    }
    recordLocked(KeychainCall{KeychainOperation::readForeign, std::string(service), true});
    const int32_t status = scripted(KeychainOperation::readForeign, service).value_or(item ? success : itemNotFound);
    // Copied before unlocking, since `item` points into the guarded map.
    std::optional<std::vector<uint8_t>> bytes = item ? std::optional<std::vector<uint8_t>>(*item) : std::nullopt;
    lock.unlock();

    switch (status) {
    case success:
        return bytes;
    case itemNotFound:
        return std::nullopt;
    case interactionNotAllowed:
        throw KeychainError::interactionRequired(std::string(service));
    case authFailed:
    case userCanceled:
    case noAccessForItem:
        throw KeychainError::accessDenied(std::string(service));
    default:
        throw unexpected(status);
    }
}

} // namespace tw::test
