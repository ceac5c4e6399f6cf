// The keychain service of the application, on the Secret Service (libsecret, through the SecItem
// layer). Each secret is one generic-password item of this store's service, named by the account's
// item name. Reads are timed, and a slow read during which the keyring showed an unlock prompt is
// marked so in the log; a background read never prompts. A read that the keyring left unanswered ends after the
// keyring layer's answer bound and is logged as timed out.
#pragma once

#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/KeychainError.hpp"
#include "HostAPI/LoggerAPI.hpp"
#include "Security/SecItem.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class MacKeychain final : public KeychainAPI {
public:
    // The service of all the application's own secrets.
    static const std::string& service();

    MacKeychain(std::string service, std::shared_ptr<const LoggerAPI> logger);

    // The service this store reads and writes.
    const std::string& storeService() const noexcept { return service_; }

    std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override;
    void write(std::string_view reference, std::string_view secret) const override;
    bool reissue(std::string_view reference) const override;
    void delete_(std::string_view reference) const override;
    std::optional<std::vector<uint8_t>> readForeign(std::string_view service, const std::optional<std::string>& account,
                                                    bool allowInteraction) const override;

private:
    void record(std::string_view operation, std::string_view name, OSStatus status,
                std::chrono::steady_clock::duration elapsed, const SecItem::Failure& failure) const;

    std::string service_;
    std::shared_ptr<const LoggerAPI> logger_;
};

namespace detail {

// The word a timing line gives a status: "ok", "not found", "needs approval", "auth failed",
// "user cancelled", or "status " and the number.
std::string keychainStatusWord(OSStatus status);

// "<operation> <name>: <word> in <ms>ms" (milliseconds cut, not rounded), plus " PROMPTED" for a call
// that had the keyring show a prompt and took 250 ms or more. A call that timed out has the word
// "timed out" and is never marked PROMPTED.
std::string keychainTimingLine(std::string_view operation, std::string_view name, OSStatus status,
                               std::chrono::nanoseconds elapsed, bool timedOut, bool prompted);

// The unexpected-status error for a status and what the keyring layer learned about it, worded
// by that failure (no keyring, no bus, a dismissed prompt, the service's own refusal).
KeychainError keychainUnexpectedStatus(OSStatus status, const SecItem::Failure& failure);

// The error of a write that failed with a status other than a locked keyring's: a write the keyring
// may have stored before it stopped answering says so and names the item.
KeychainError keychainWriteFailure(OSStatus status, std::string_view reference, const SecItem::Failure& failure);

// What a read of our own item answers for a status (throws KeychainError for the failures).
std::optional<std::string> keychainReadResult(OSStatus status, std::optional<std::vector<uint8_t>> data,
                                              std::string_view reference, bool allowInteraction,
                                              const SecItem::Failure& failure = {});

// What the data read of another program's item answers for a status.
std::optional<std::vector<uint8_t>> keychainForeignReadResult(OSStatus status, std::optional<std::vector<uint8_t>> data,
                                                              std::string_view service,
                                                              const SecItem::Failure& failure = {});

} // namespace detail

} // namespace tw
