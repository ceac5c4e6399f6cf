// One account's fetch: secrets, hosts, the recording client, the context and the strategy chain;
// and many accounts at a bounded parallelism.
#include "Providers/UsageFetcher.hpp"

#include "Foundation/HostName.hpp"

#include "Concurrency/Task.hpp"
#include "Concurrency/TaskGroup.hpp"
#include "Foundation/HostName.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/URLComponents.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "HostAPI/KeychainPass.hpp"
#include "HostAPI/Redaction.hpp"
#include "Providers/AccountKeychain.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/ReadThroughKeychain.hpp"
#include "Providers/RedactedError.hpp"
#include "Support/Diagnostics/RecordingHTTP.hpp"

#include <algorithm>
#include <utility>

namespace tw {

namespace {

FetchOutcome failed(const UUID& accountID, std::shared_ptr<const Error> error,
                    std::vector<FetchOutcome::Attempt> attempts = {}) {
    FetchOutcome outcome;
    outcome.accountID = accountID;
    outcome.error = std::move(error);
    outcome.attempts = std::move(attempts);
    return outcome;
}

bool isCancellation(const std::exception_ptr& error) {
    // A stop request counts whatever the strategy made of it: a cancelled request is often reported
    // as some other failure by the layer that noticed it.
    if (Task::isCancelled()) {
        return true;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const HTTPAPIError& http) {
        return http.isCancelled();
    } catch (...) {
        return false;
    }
}

// A failure on a host the user typed (the account's host setting) speaks of what they can mend: a
// name that could not be looked up asks them to check it, a refused certificate names their server's
// own certificate first. A provider's fixed host is never theirs to mend.
std::shared_ptr<const Error> withTypedHostAdvice(std::shared_ptr<const Error> error,
                                                 const ProviderDescriptor& descriptor, const AccountConfig& account) {
    const auto* failure = dynamic_cast<const HTTPAPIError*>(error.get());
    if (failure == nullptr || !failure->isTransport()) {
        return error;
    }
    for (const std::string& host : UsageFetcher::allowedHosts(descriptor, account)) {
        const bool fixed = std::find(descriptor.allowedHosts.begin(), descriptor.allowedHosts.end(), host) !=
                           descriptor.allowedHosts.end();
        if (fixed) {
            continue;
        }
        if (std::optional<std::string> reason = HTTPAPIError::typedHostReason(failure->payload(), host)) {
            return std::make_shared<const HTTPAPIError>(HTTPAPIError::transport(std::move(*reason)));
        }
    }
    return error;
}

} // namespace

UsageFetcher::UsageFetcher(std::shared_ptr<const KeychainAPI> keychain_, std::shared_ptr<const HTTPAPI> http_,
                           std::shared_ptr<const LoggerAPI> logger_, Environment environment_,
                           std::shared_ptr<const NetworkLog> networkLog_)
    : keychain(std::move(keychain_))
    , http(std::move(http_))
    , logger(std::move(logger_))
    , environment(std::move(environment_))
    , networkLog(std::move(networkLog_)) {}

std::optional<std::string> UsageFetcher::hostComponent(std::string_view text) {
    std::string address = Text::lowercased(Text::trimmed(text));
    if (address.find("://") == std::string::npos) {
        address = "https://" + address;
    }
    // A name typed in its own letters is the same host as its "xn--" form, which is what is checked
    // and admitted.
    address = detail::withASCIIHost(address);
    const std::optional<URLComponents> components = URLComponents::make(address);
    if (!components || !components->host) {
        return std::nullopt;
    }
    const std::string& host = *components->host;
    // The host joins an allow-list, so it must be a plain DNS name: no percent-decoded oddities, no
    // empty labels, nothing the HTTP client could read differently.
    if (host.find('.') == std::string::npos || !detail::isValidHostName(host)) {
        return std::nullopt;
    }
    return host;
}

std::vector<std::string> UsageFetcher::allowedHosts(const ProviderDescriptor& descriptor,
                                                    const AccountConfig& account) {
    std::vector<std::string> hosts = descriptor.allowedHosts;
    if (descriptor.hostFromOverrideKey) {
        const auto found = account.overrides.find(*descriptor.hostFromOverrideKey);
        if (found != account.overrides.end()) {
            const std::string value = Text::trimmed(found->second);
            if (!value.empty()) {
                if (std::optional<std::string> host = hostComponent(value)) {
                    hosts.push_back(std::move(*host));
                }
            }
        }
    }
    return hosts;
}

std::optional<std::string> UsageFetcher::readSecret(std::string_view reference, bool allowsInteraction) const {
    return keychain->read(reference, allowsInteraction);
}

UsageFetcher UsageFetcher::withoutKeychainWrites() const {
    UsageFetcher copy = *this;
    if (!dynamic_cast<const detail::ReadThroughKeychain*>(keychain.get())) {
        copy.keychain = std::make_shared<const detail::ReadThroughKeychain>(keychain);
    }
    return copy;
}

std::shared_ptr<const HTTPAPI> UsageFetcher::recordingClient(const ProviderDescriptor& descriptor,
                                                             const std::optional<UUID>& accountID,
                                                             RefreshReason reason) const {
    if (!networkLog) {
        return http;
    }
    return std::make_shared<const RecordingHTTP>(http, networkLog, std::string(rawValue(descriptor.id)), accountID,
                                                 reason, &Date::now);
}

FetchOutcome UsageFetcher::fetch(const AccountConfig& account, bool allowsInteraction, RefreshReason reason,
                                 const std::optional<std::string>& replacingSecret,
                                 const std::optional<std::string>& replacingSecondarySecret, Date now,
                                 int64_t windowDays, const std::optional<DateInterval>& windowInterval) const {
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account.providerID);
    if (descriptor == nullptr) {
        return failed(account.id, std::make_shared<const ProviderError>(ProviderError::notAvailable(
                                      std::string(rawValue(account.providerID)),
                                      "this build has no implementation for that provider")));
    }
    return fetch(*descriptor, account, allowsInteraction, reason, replacingSecret, replacingSecondarySecret, now,
                 windowDays, windowInterval);
}

FetchOutcome UsageFetcher::fetch(const ProviderDescriptor& descriptor, const AccountConfig& account,
                                 bool allowsInteraction, RefreshReason reason,
                                 const std::optional<std::string>& replacingSecret,
                                 const std::optional<std::string>& replacingSecondarySecret, Date now,
                                 int64_t windowDays, const std::optional<DateInterval>& windowInterval) const {
    std::optional<std::string> secret;
    std::optional<std::string> secondarySecret;
    try {
        if (replacingSecret) {
            secret = replacingSecret;
        } else if (descriptor.credentialKind.readsPrimarySecret()) {
            secret = readSecret(account.keychainReference(), allowsInteraction);
        }
        if (replacingSecondarySecret) {
            secondarySecret = replacingSecondarySecret;
        } else if (descriptor.credentialKind.readsSecondarySecret()) {
            secondarySecret = readSecret(account.secondaryKeychainReference(), allowsInteraction);
        }
    } catch (...) {
        // The keyring could not give the key: the fetch ends with its sentence, before any request.
        return failed(account.id, detail::capturedError(std::current_exception()));
    }

    // A connection test runs on typed, unsaved values: whatever its strategies obtain must not
    // replace a stored secret. A refresh may store what it renewed, under the items it read.
    std::shared_ptr<const KeychainAPI> contextKeychain =
        reason == RefreshReason::probe ? withoutKeychainWrites().keychain : keychain;
    if (reason != RefreshReason::probe && detail::AccountKeychain::redirects(account)) {
        contextKeychain = std::make_shared<const detail::AccountKeychain>(std::move(contextKeychain), account);
    }

    FetchContext context{
        .accountID = account.id,
        .label = account.label,
        .secret = std::move(secret),
        .secondarySecret = std::move(secondarySecret),
        .allowedHosts = allowedHosts(descriptor, account),
        .http = recordingClient(descriptor, account.id, reason),
        .keychain = std::move(contextKeychain),
        .logger = logger,
        .environment = environment,
        .now = now,
        .overrides = account.overrides,
        .allowsInteraction = allowsInteraction,
        .windowDays = windowDays,
        .windowInterval = windowInterval,
    };
    return run(descriptor, context, account);
}

FetchOutcome UsageFetcher::probe(const ProviderDescriptor& descriptor, const std::optional<std::string>& secret,
                                 const std::optional<std::string>& secondarySecret,
                                 const std::map<std::string, std::string>& overrides, Date now, int64_t windowDays,
                                 const std::optional<DateInterval>& windowInterval) const {
    AccountConfig account;
    account.id = UUID();
    account.providerID = descriptor.id;
    account.label = "probe";
    account.enabled = true;
    account.alertsEnabled = true;
    account.countsInTotals = true;
    account.createdAt = Date::now();
    account.overrides = overrides;

    FetchContext context{
        .accountID = account.id,
        .label = account.label,
        .secret = secret,
        .secondarySecret = secondarySecret,
        .allowedHosts = allowedHosts(descriptor, account),
        .http = recordingClient(descriptor, std::nullopt, RefreshReason::probe),
        .keychain = withoutKeychainWrites().keychain,
        .logger = logger,
        .environment = environment,
        .now = now,
        .overrides = overrides,
        .allowsInteraction = true,
        .windowDays = windowDays,
        .windowInterval = windowInterval,
    };
    return run(descriptor, context, account);
}

FetchOutcome UsageFetcher::run(const ProviderDescriptor& descriptor, const FetchContext& given,
                               const AccountConfig& account) const {
    FetchContext context = given;
    if (!context.secrets) {
        context.secrets = std::make_shared<detail::FetchSecrets>();
    }
    if (context.secret) {
        context.secrets->add(*context.secret);
    }
    // A second value that is the account's own address (a shop typed beside its token) names the
    // account and unlocks nothing; the sentences about it show it as the user typed it.
    if (context.secondarySecret && !AccountSettings::secondInputKey(descriptor)) {
        context.secrets->add(*context.secondarySecret);
    }
    // Every text made on this thread during the chain (excerpts, log lines, recorded paths) is
    // scrubbed of the fetch's own values; the error outlives the scope, so it is rebuilt scrubbed.
    FetchOutcome outcome;
    {
        const detail::FetchSecrets::Scope scope(context.secrets);
        outcome = runChain(descriptor, context, account);
    }
    outcome.error = detail::redactedError(outcome.error, *context.secrets);
    const std::string said = outcome.error ? outcome.error->localizedDescription() : std::string();
    outcome.error = withTypedHostAdvice(outcome.error, descriptor, account);
    const std::string saying = outcome.error ? outcome.error->localizedDescription() : std::string();
    for (FetchOutcome::Attempt& attempt : outcome.attempts) {
        if (attempt.message) {
            attempt.message = context.secrets->scrub(*attempt.message);
            // The strategy that ended the fetch says what the verdict says.
            if (*attempt.message == said && said != saying) {
                attempt.message = saying;
            }
        }
    }
    return outcome;
}

FetchOutcome UsageFetcher::runChain(const ProviderDescriptor& descriptor, const FetchContext& context,
                                    const AccountConfig& account) const {
    if (descriptor.strategies.empty()) {
        return failed(account.id, std::make_shared<const ProviderError>(ProviderError::notAvailable(
                                      descriptor.displayName, std::string(ProviderError::noReadingDetail))));
    }
    std::vector<FetchOutcome::Attempt> attempts;
    attempts.reserve(descriptor.strategies.size());
    for (std::size_t i = 0; i < descriptor.strategies.size(); ++i) {
        const UsageFetchStrategy& strategy = *descriptor.strategies[i];
        std::exception_ptr thrown;
        try {
            UsageSnapshot snapshot = strategy.fetch(context);
            attempts.push_back({strategy.id(), true, std::nullopt});
            FetchOutcome outcome;
            outcome.accountID = account.id;
            outcome.snapshot = std::move(snapshot);
            outcome.attempts = std::move(attempts);
            return outcome;
        } catch (...) {
            thrown = std::current_exception();
        }

        if (isCancellation(thrown)) {
            attempts.push_back({strategy.id(), false, "cancelled"});
            return failed(account.id, std::make_shared<const HTTPAPIError>(HTTPAPIError::cancelled()),
                          std::move(attempts));
        }

        std::shared_ptr<const Error> error = detail::capturedError(thrown);
        std::string message = Redaction::scrub(error->localizedDescription());
        if (logger) {
            logger->debug("fetch", strategy.id() + " failed for " + account.label + ": " + message);
        }
        attempts.push_back({strategy.id(), false, std::move(message)});
        if (!strategy.shouldFallback(*error) || i + 1 == descriptor.strategies.size()) {
            return failed(account.id, std::move(error), std::move(attempts));
        }
    }
    // Not reached: the last strategy always returns above.
    return failed(account.id,
                  std::make_shared<const ProviderError>(
                      ProviderError::notAvailable(descriptor.displayName, std::string(ProviderError::noReadingDetail))),
                  std::move(attempts));
}

std::vector<FetchOutcome> UsageFetcher::fetchAll(const std::vector<AccountConfig>& accounts, bool allowsInteraction,
                                                 RefreshReason reason, int64_t maxConcurrent, Date now,
                                                 int64_t windowDays,
                                                 const std::optional<DateInterval>& windowInterval) const {
    if (accounts.empty()) {
        return {};
    }
    // Each worker takes the next account as soon as it is free, so a slow account holds one slot only,
    // and results land in their input slot whatever order they finish in.
    const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxConcurrent, 1));
    // The pass shares one view of the keyring: once it has not answered, the accounts still to come
    // get its sentence at once instead of each waiting out the same silence.
    UsageFetcher pass = *this;
    pass.keychain = std::make_shared<const detail::KeychainPass>(keychain);
    std::vector<FetchOutcome> outcomes;
    std::vector<TaskGroup::Result<FetchOutcome>> results;
    try {
        results = TaskGroup::map(accounts, limit, [&](const AccountConfig& account) {
            return pass.fetch(account, allowsInteraction, reason, std::nullopt, std::nullopt, now, windowDays,
                              windowInterval);
        });
    } catch (...) {
        // Not one worker thread could be started (the system's thread limit): the pass still ends with
        // an outcome per account instead of an exception its caller is told cannot come.
        const std::shared_ptr<const Error> error = detail::capturedError(std::current_exception());
        for (const AccountConfig& account : accounts) {
            outcomes.push_back(failed(account.id, error));
        }
        return outcomes;
    }
    outcomes.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].hasValue()) {
            outcomes.push_back(std::move(results[i]).value());
        } else {
            // fetch never throws by design; should memory run out, the account still gets its outcome.
            outcomes.push_back(failed(accounts[i].id, detail::capturedError(results[i].error())));
        }
    }
    return outcomes;
}

} // namespace tw
