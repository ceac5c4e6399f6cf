// Secrets as generic-password items of one service, read, written, re-created and deleted through
// the SecItem layer, with a timing line for every read and the status tables of the store.
#include "MacKeychain.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace tw {

namespace {

// The longest a caller waits for the user to answer the prompt of a foreign read.
constexpr auto kForeignReadWait = std::chrono::seconds(90);

// The result of the foreign data read, shared with the worker so an abandoned worker that finishes
// late writes into memory that is still alive.
struct ResultBox {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    OSStatus status = errSecSuccess;
    SecItem::Failure failure;
    std::optional<std::vector<uint8_t>> data;
};

// Whether Passwords and Keys, the desktop's key manager, is installed, so that advice names it only
// where the user can open it. Looked up once: installing it while Tallywick runs is rare, and the
// advice is only the worse for it until the next start.
bool keyManagerInstalled() {
    static const bool installed = [] {
        const char* path = std::getenv("PATH");
        std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            if (!dir.empty() && ::access((std::filesystem::path(dir) / "seahorse").c_str(), X_OK) == 0) {
                return true;
            }
        }
        return false;
    }();
    return installed;
}

// Nothing in the service's own words can be told apart from a stored secret it may be quoting: a
// read or a delete hands it no value of ours, and a write's refusal may quote other items' values,
// which the write never saw. Every failure keeps its kind and drops the words.
SecItem::Failure withoutServiceText(SecItem::Failure failure) {
    failure.message.clear();
    return failure;
}

std::string_view asText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

namespace detail {

std::string keychainStatusWord(OSStatus status) {
    switch (status) {
    case errSecSuccess:
        return "ok";
    case errSecItemNotFound:
        return "not found";
    case errSecInteractionNotAllowed:
        return "needs approval";
    case errSecAuthFailed:
        return "auth failed";
    case errSecUserCanceled:
        return "user cancelled";
    default:
        return "status " + NumberText::integer(status);
    }
}

std::string keychainTimingLine(std::string_view operation, std::string_view name, OSStatus status,
                               std::chrono::nanoseconds elapsed, bool timedOut, bool prompted) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    std::string line;
    line.append(operation).append(" ").append(name).append(": ");
    line.append(timedOut ? "timed out" : keychainStatusWord(status));
    line.append(" in ").append(NumberText::integer(ms)).append("ms");
    // Only a prompt keeps the user waiting: a call that ran out of time waited on a keyring that did
    // not answer, and one cut off by a keyring that went away waited on nobody.
    if (elapsed >= std::chrono::milliseconds(250) && prompted && !timedOut) {
        line.append(" PROMPTED");
    }
    return line;
}

KeychainError keychainUnexpectedStatus(OSStatus status, const SecItem::Failure& failure) {
    using Kind = SecItem::Failure::Kind;
    using Reason = KeychainError::Reason;
    switch (failure.kind) {
    case Kind::none:
        break;
    case Kind::noService:
        return KeychainError::unexpectedStatus(status, Reason::noKeyring);
    case Kind::noBus:
        return KeychainError::unexpectedStatus(status, Reason::noSessionBus);
    case Kind::promptDismissed:
        return KeychainError::unexpectedStatus(status, Reason::promptDismissed);
    case Kind::locked:
        return KeychainError::unexpectedStatus(status, Reason::locked);
    case Kind::refused:
        return KeychainError::unexpectedStatus(status, Reason::refused, failure.message, keyManagerInstalled());
    case Kind::creationDismissed:
        return KeychainError::unexpectedStatus(status, Reason::creationDismissed);
    case Kind::timedOut:
    case Kind::unconfirmed:
        return KeychainError::unexpectedStatus(status, Reason::timedOut);
    }
    return KeychainError::unexpectedStatus(status);
}

KeychainError keychainWriteFailure(OSStatus status, std::string_view reference, const SecItem::Failure& failure) {
    if (failure.kind == SecItem::Failure::Kind::unconfirmed) {
        return KeychainError::storeUnconfirmed(KeychainAPI::itemLabel(reference));
    }
    return keychainUnexpectedStatus(status, failure);
}

std::optional<std::string> keychainReadResult(OSStatus status, std::optional<std::vector<uint8_t>> data,
                                              std::string_view reference, bool allowInteraction,
                                              const SecItem::Failure& failure) {
    switch (status) {
    case errSecSuccess:
        if (!data || !Text::isValidUTF8(asText(*data))) {
            return std::nullopt;
        }
        return std::string(asText(*data));
    case errSecItemNotFound:
        return std::nullopt;
    case errSecInteractionNotAllowed:
        throw KeychainError::ownershipRequired(std::string(reference));
    case errSecAuthFailed:
        if (!allowInteraction) {
            throw KeychainError::ownershipRequired(std::string(reference));
        }
        throw KeychainError::accessDenied(std::string(reference));
    case errSecUserCanceled:
        throw KeychainError::accessDenied(std::string(reference));
    default:
        throw keychainUnexpectedStatus(status, failure);
    }
}

std::optional<std::vector<uint8_t>> keychainForeignReadResult(OSStatus status, std::optional<std::vector<uint8_t>> data,
                                                              std::string_view service,
                                                              const SecItem::Failure& failure) {
    switch (status) {
    case errSecSuccess:
        return data;
    case errSecItemNotFound:
        return std::nullopt;
    case errSecInteractionNotAllowed:
        throw KeychainError::interactionRequired(std::string(service));
    case errSecAuthFailed:
    case errSecUserCanceled:
    case errSecNoAccessForItem:
        throw KeychainError::accessDenied(std::string(service));
    default:
        throw keychainUnexpectedStatus(status, failure);
    }
}

} // namespace detail

const std::string& MacKeychain::service() {
    static const std::string name = "com.orvane.tallywick";
    return name;
}

MacKeychain::MacKeychain(std::string service, std::shared_ptr<const LoggerAPI> logger)
    : service_(std::move(service))
    , logger_(std::move(logger)) {}

void MacKeychain::record(std::string_view operation, std::string_view name, OSStatus status,
                         std::chrono::steady_clock::duration elapsed, const SecItem::Failure& failure) const {
    if (logger_) {
        using Kind = SecItem::Failure::Kind;
        const bool timedOut = failure.kind == Kind::timedOut || failure.kind == Kind::unconfirmed;
        logger_->debug("keychain",
                       detail::keychainTimingLine(operation, name, status, elapsed, timedOut, failure.prompted));
    }
}

std::optional<std::string> MacKeychain::read(std::string_view reference, bool allowInteraction) const {
    SecItem::Query query{service_, std::string(reference)};
    // Whether this read may prompt is its own parameter, so reads with and without prompts run side
    // by side.
    query.noAuthenticationUI = !allowInteraction;
    std::optional<std::vector<uint8_t>> data;
    SecItem::Failure failure;
    const auto start = std::chrono::steady_clock::now();
    const OSStatus status = SecItem::copyMatching(query, SecItem::Return::data, &data, &failure);
    record("read", reference, status, std::chrono::steady_clock::now() - start, failure);
    return detail::keychainReadResult(status, std::move(data), reference, allowInteraction,
                                      withoutServiceText(std::move(failure)));
}

void MacKeychain::write(std::string_view reference, std::string_view secret) const {
    if (!Text::isValidUTF8(secret)) {
        throw KeychainError::encodingFailed();
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(secret.data()), secret.size());
    const SecItem::Query query{service_, std::string(reference)};
    // Replace in place first, so an existing item keeps its label and is never missing for a moment.
    SecItem::Failure failure;
    const OSStatus updated = SecItem::update(query, bytes, &failure);
    if (updated == errSecItemNotFound) {
        const OSStatus added = SecItem::add(query, itemLabel(reference), bytes, &failure);
        if (added != errSecSuccess) {
            throw detail::keychainWriteFailure(added, reference, withoutServiceText(std::move(failure)));
        }
        return;
    }
    switch (updated) {
    case errSecSuccess:
        return;
    case errSecUserCanceled:
    case errSecInteractionNotAllowed:
        throw KeychainError::accessDenied(std::string(reference));
    default:
        throw detail::keychainWriteFailure(updated, reference, withoutServiceText(std::move(failure)));
    }
}

void MacKeychain::delete_(std::string_view reference) const {
    SecItem::Failure failure;
    const OSStatus status = SecItem::deleteItems({service_, std::string(reference)}, &failure);
    if (status != errSecSuccess && status != errSecItemNotFound) {
        throw detail::keychainUnexpectedStatus(status, withoutServiceText(std::move(failure)));
    }
}

bool MacKeychain::reissue(std::string_view reference) const {
    const std::string name(reference);
    std::optional<std::string> secret;
    try {
        secret = read(reference, true);
    } catch (const KeychainError& error) {
        if (logger_) {
            logger_->warning("keychain", "reissue " + name + ": read failed, " + error.localizedDescription());
        }
        throw;
    }
    if (!secret) {
        return false;
    }
    // The Secret Service replaces an item's value in place, so the item is written again without
    // being deleted first: a failed write leaves the stored secret exactly as it was.
    try {
        write(reference, *secret);
    } catch (const KeychainError&) {
        if (logger_) {
            logger_->error("keychain", "reissue " + name + ": write failed after delete");
        }
        throw;
    }
    if (logger_) {
        logger_->info("keychain", "reissued " + name + " under the current signature");
    }
    return true;
}

std::optional<std::vector<uint8_t>> MacKeychain::readForeign(std::string_view service,
                                                             const std::optional<std::string>& account,
                                                             bool allowInteraction) const {
    const std::string serviceName(service);
    SecItem::Query query{serviceName, account, true};

    // Existence only, never a prompt.
    SecItem::Query probe = query;
    probe.noAuthenticationUI = true;
    SecItem::Failure probeFailure;
    auto start = std::chrono::steady_clock::now();
    const OSStatus found = SecItem::copyMatching(probe, SecItem::Return::attributes, nullptr, &probeFailure);
    record("probe foreign", serviceName, found, std::chrono::steady_clock::now() - start, probeFailure);
    if (found == errSecItemNotFound) {
        return std::nullopt;
    }
    if (found != errSecSuccess) {
        throw detail::keychainUnexpectedStatus(found, withoutServiceText(std::move(probeFailure)));
    }
    if (!allowInteraction) {
        throw KeychainError::interactionRequired(serviceName);
    }

    // The data read may wait on the user, so it runs on its own thread, and the caller gives up after
    // a bounded wait; a late answer lands in the shared box and is dropped.
    start = std::chrono::steady_clock::now();
    auto box = std::make_shared<ResultBox>();
    std::thread([box, query] {
        std::optional<std::vector<uint8_t>> data;
        SecItem::Failure failure;
        const OSStatus status = SecItem::copyMatching(query, SecItem::Return::data, &data, &failure);
        const std::lock_guard guard(box->mutex);
        box->status = status;
        box->failure = std::move(failure);
        box->data = std::move(data);
        box->finished = true;
        box->done.notify_all();
    }).detach();

    OSStatus status = errSecSuccess;
    SecItem::Failure failure;
    std::optional<std::vector<uint8_t>> data;
    {
        std::unique_lock guard(box->mutex);
        if (!box->done.wait_for(guard, kForeignReadWait, [&] { return box->finished; })) {
            throw KeychainError::interactionRequired(serviceName);
        }
        status = box->status;
        failure = std::move(box->failure);
        data = std::move(box->data);
    }
    record("read foreign", serviceName, status, std::chrono::steady_clock::now() - start, failure);
    return detail::keychainForeignReadResult(status, std::move(data), serviceName,
                                             withoutServiceText(std::move(failure)));
}

} // namespace tw
