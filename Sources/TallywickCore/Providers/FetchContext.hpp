// Everything one fetch of one account may use: its secrets and settings, the hosts it may reach,
// the three host services, the spend window and the reference time. Built by the fetcher for one
// fetch and dropped afterwards; a plain value that may be copied into tasks.
//
// Cancellation is not a field: it travels with the calling thread (Task::isCancelled), so every
// blocking call made through the context sees it.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/UUID.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/LoggerAPI.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct FetchContext {
    // The account being fetched (a fresh throwaway id when typed keys are only being tested).
    UUID accountID;
    // For messages and log lines.
    std::string label;
    // As read from the keychain or typed in, not trimmed; absent when the credential kind does not
    // read it or nothing is stored.
    std::optional<std::string> secret;
    std::optional<std::string> secondarySecret;
    // The descriptor's hosts plus the account's own host, if any.
    std::vector<std::string> allowedHosts;
    // Normally a recording wrapper that writes one request-log line per request.
    std::shared_ptr<const HTTPAPI> http;
    // For strategies that store a refreshed token. Connection tests get a keychain that drops writes.
    std::shared_ptr<const KeychainAPI> keychain;
    std::shared_ptr<const LoggerAPI> logger;
    // The process environment (local providers find their files through it).
    Environment environment;
    // The reference time of this fetch.
    Date now;
    // The account's provider-specific settings (a pinned organisation, region, project or host).
    std::map<std::string, std::string> overrides;
    // Whether the keychain may show the user a prompt during this fetch.
    bool allowsInteraction = false;
    // Length in days of the spend window the user chose.
    int64_t windowDays = 0;
    // The spend window's interval. Callers always pass it, rolling windows included, so its presence
    // says nothing about whether the window is fixed: use windowRange and daysToFetch.
    std::optional<DateInterval> windowInterval;
    // The secret values this fetch has read or sent, shared by every copy of the context: send notes
    // each request's credentials here, and the fetcher scrubs every text of the fetch with them.
    std::shared_ptr<detail::FetchSecrets> secrets = std::make_shared<detail::FetchSecrets>();

    // The least number of days a history-backed strategy asks for.
    static constexpr int64_t minimumHistoryDays = 30;

    // The secret trimmed of white space and line breaks at both ends; throws the error `makeError`
    // gives (built only then) when there is no secret or nothing remains.
    std::string requireSecret(const std::function<ProviderError()>& makeError) const;
    std::string requireSecret(const ProviderError& error) const;

    // Notes the request's credentials in `secrets`, hands the request and allowedHosts to http and
    // returns the response whatever its status, or rethrows the service's error unchanged. Maps no
    // status and records nothing itself.
    HTTPResponse send(const HTTPRequest& request) const;

    // windowInterval when present; otherwise the rolling window of windowDays days on the shared
    // calendar: from the start of the day windowDays - 1 days before the day of `now` (that day alone
    // for 1 or less) to one second before the next day starts.
    DateInterval windowRange() const;

    // Days of history to request so that both the window and minimumHistoryDays are covered: the
    // days from windowRange's first day to today, inclusive, at least windowDays and 30.
    int64_t daysToFetch() const;

    // `summary` as the answer for this fetch's window (SpendSummary::forWindow on windowRange, at
    // `now`, on the shared calendar): what every strategy that reads the spend window returns, so
    // that what counts as today's is decided in one place.
    SpendSummary windowSummary(const SpendSummary& summary) const;
};

} // namespace tw
