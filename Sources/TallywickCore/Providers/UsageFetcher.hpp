// Turns one configured account, or one provider with keys just typed in, into one FetchOutcome:
// reads the account's secrets, works out the hosts the fetch may reach, wraps the HTTP client so
// every request lands in the request log, and runs the provider's strategies in order until one
// succeeds or the chain has to stop. Holds no mutable state and never throws.
#pragma once

#include "Config/AccountConfig.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/LoggerAPI.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/FetchOutcome.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Diagnostics/RefreshReason.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A value, copied freely; every copy shares the same services, which are safe for concurrent use.
struct UsageFetcher {
    std::shared_ptr<const KeychainAPI> keychain;
    // The real HTTP client.
    std::shared_ptr<const HTTPAPI> http;
    std::shared_ptr<const LoggerAPI> logger;
    // Handed to every strategy unchanged.
    Environment environment;
    // The request log; null: requests are not recorded.
    std::shared_ptr<const NetworkLog> networkLog;

    UsageFetcher(std::shared_ptr<const KeychainAPI> keychain, std::shared_ptr<const HTTPAPI> http,
                 std::shared_ptr<const LoggerAPI> logger, Environment environment,
                 std::shared_ptr<const NetworkLog> networkLog);

    // One configured account. A replacement secret (typed but not stored, even "") is used as passed
    // instead of the stored one. Reason `probe` marks a connection test: its strategies get a
    // keychain that drops writes.
    FetchOutcome fetch(const AccountConfig& account, bool allowsInteraction, RefreshReason reason,
                       const std::optional<std::string>& replacingSecret,
                       const std::optional<std::string>& replacingSecondarySecret, Date now, int64_t windowDays,
                       const std::optional<DateInterval>& windowInterval) const;
    // The same fetch for a descriptor already in hand (the first form looks it up in the manifest).
    FetchOutcome fetch(const ProviderDescriptor& descriptor, const AccountConfig& account, bool allowsInteraction,
                       RefreshReason reason, const std::optional<std::string>& replacingSecret,
                       const std::optional<std::string>& replacingSecondarySecret, Date now, int64_t windowDays,
                       const std::optional<DateInterval>& windowInterval) const;

    // Keys for a provider before any account exists: no keychain item is read and nothing is stored;
    // requests are recorded with reason `probe` and no account id.
    FetchOutcome probe(const ProviderDescriptor& descriptor, const std::optional<std::string>& secret,
                       const std::optional<std::string>& secondarySecret,
                       const std::map<std::string, std::string>& overrides, Date now, int64_t windowDays,
                       const std::optional<DateInterval>& windowInterval) const;

    // Every account fetched as `fetch` does with no replacements, at most `maxConcurrent` at once
    // (below 1 counts as 1), a new fetch starting as soon as any finishes; one outcome per account,
    // in input order. Cancelling the calling task cancels every running and later fetch.
    std::vector<FetchOutcome> fetchAll(const std::vector<AccountConfig>& accounts, bool allowsInteraction,
                                       RefreshReason reason, int64_t maxConcurrent, Date now, int64_t windowDays,
                                       const std::optional<DateInterval>& windowInterval) const;

    // The host of an address the user typed: trimmed, lower-cased, "https://" put in front when it
    // has no "://", an internationalised name in its "xn--" form, parsed; only a host holding a "."
    // that is a valid DNS name counts.
    static std::optional<std::string> hostComponent(std::string_view text);

    // The descriptor's hosts, with the host of the account's override named by hostFromOverrideKey
    // appended last when it gives one.
    static std::vector<std::string> allowedHosts(const ProviderDescriptor& descriptor, const AccountConfig& account);

    // The stored secret, absent only when the keyring answered that there is none. Every failure
    // (a locked keyring, a dismissed prompt, no keyring, a refusal) throws the keyring's error, so
    // the fetch ends with its sentence rather than telling the user to paste a key that is safe.
    std::optional<std::string> readSecret(std::string_view reference, bool allowsInteraction) const;

    // The strategy chain: stops at the first success, at a cancellation (recorded as
    // HTTPAPIError::cancelled), at an error its strategy does not fall back from, or after the last.
    // The outcome's error and attempt texts hold none of the secret values the fetch read or sent.
    FetchOutcome run(const ProviderDescriptor& descriptor, const FetchContext& context,
                     const AccountConfig& account) const;

    // A copy whose strategies can read but never write or delete keychain items, for the diagnosis
    // and any other run that must leave stored secrets as they are.
    UsageFetcher withoutKeychainWrites() const;

private:
    // The chain itself, run inside the fetch's secret scope.
    FetchOutcome runChain(const ProviderDescriptor& descriptor, const FetchContext& context,
                          const AccountConfig& account) const;
    std::shared_ptr<const HTTPAPI> recordingClient(const ProviderDescriptor& descriptor,
                                                   const std::optional<UUID>& accountID, RefreshReason reason) const;
};

} // namespace tw
