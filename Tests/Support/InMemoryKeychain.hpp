// A substitute KeychainAPI for tests: items live in memory, and any operation on any item can be
// told to meet a given platform status, which is then turned into results and errors exactly as
// the real store turns it. Every call is recorded with its interaction flag, so tests can show
// that background work never asks the user, and a test can wait for the next call to arrive.
#pragma once

#include "HostAPI/KeychainAPI.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::test {

enum class KeychainOperation { read, write, reissue, delete_, probeForeign, readForeign };

struct KeychainCall {
    KeychainOperation operation;
    std::string reference; // the item name, or the service of a foreign read
    bool allowInteraction = false;

    bool operator==(const KeychainCall&) const = default;
};

class InMemoryKeychain final : public KeychainAPI {
public:
    // Platform status codes the real store tells apart.
    static constexpr int32_t success = 0;
    static constexpr int32_t itemNotFound = -25300;
    static constexpr int32_t interactionNotAllowed = -25308;
    static constexpr int32_t authFailed = -25293;
    static constexpr int32_t userCanceled = -128;
    static constexpr int32_t noAccessForItem = -25243;
    static constexpr int32_t notAvailable = -25291;
    // Not a platform status: a keyring that did not answer in time, as the real store reports it.
    static constexpr int32_t noAnswer = 1;

    // --- Contents (set and inspected without going through the status rules or the call log) ---
    InMemoryKeychain& store(std::string reference, std::string secret);
    std::optional<std::string> stored(std::string_view reference) const;
    std::map<std::string, std::string> items() const;
    InMemoryKeychain& storeForeign(std::string service, std::optional<std::string> account, std::vector<uint8_t> bytes);

    // --- Scripted outcomes ---
    // The next `times` calls of `operation` on `reference` (0: every call) meet `status`. For
    // write, the status stands for the update step: itemNotFound then creates the item.
    // For probeForeign and readForeign, `reference` is the service.
    InMemoryKeychain& answer(KeychainOperation operation, std::string reference, int32_t status, int times = 0);
    // The same for every reference.
    InMemoryKeychain& answerEverywhere(KeychainOperation operation, int32_t status, int times = 0);
    // An item only the user can open: a read without interaction meets interactionNotAllowed, a
    // read with interaction succeeds (the user approves). Foreign items need no such mark: a probe
    // without interaction of an existing foreign item always gives interactionRequired.
    InMemoryKeychain& requireApproval(std::string reference);

    // --- What was asked ---
    std::vector<KeychainCall> calls() const;
    std::vector<KeychainCall> calls(KeychainOperation operation) const;
    void clearCalls();

    // --- Waiting for a call ---
    // Watches for the next call to arrive after this, of any operation and from any thread.
    void watchNextCall();
    // That call as soon as it arrives (or if it already has); absent once `timeout` passed without one.
    std::optional<KeychainCall> waitForWatchedCall(std::chrono::milliseconds timeout) const;

    // --- KeychainAPI ---
    std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override;
    void write(std::string_view reference, std::string_view secret) const override;
    bool reissue(std::string_view reference) const override;
    void delete_(std::string_view reference) const override;
    std::optional<std::vector<uint8_t>> readForeign(std::string_view service, const std::optional<std::string>& account,
                                                    bool allowInteraction) const override;

private:
    struct Scripted {
        KeychainOperation operation;
        std::optional<std::string> reference; // absent: every reference
        int32_t status;
        int remaining; // 0: unlimited
    };

    // The scripted status for this call, consuming one use; absent when none applies.
    std::optional<int32_t> scripted(KeychainOperation operation, std::string_view reference) const;
    // Logs the call and tells a waiting test about it; the caller holds `mutex_`.
    void recordLocked(KeychainCall call) const;
    const std::vector<uint8_t>* foreignItem(std::string_view service, const std::optional<std::string>& account) const;

    mutable std::mutex mutex_;
    mutable std::map<std::string, std::string, std::less<>> items_;
    std::map<std::pair<std::string, std::optional<std::string>>, std::vector<uint8_t>> foreign_;
    mutable std::vector<Scripted> scripts_;
    std::set<std::string, std::less<>> needsApproval_;
    mutable std::vector<KeychainCall> calls_;
    bool watching_ = false;
    mutable std::optional<KeychainCall> watched_;
    mutable std::condition_variable callArrived_;
};

} // namespace tw::test
