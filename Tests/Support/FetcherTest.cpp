// The fetcher fixture's accounts and fetch.
#include "Support/FetcherTest.hpp"

#include "HostAPI/NullLogger.hpp"

#include <utility>

namespace tw::test {

// Builds one account from the fixture's id, label and the test's overrides, then fetches it
// through a fetcher wired to the same in-memory keychain and scripted HTTP client that the test
// fills.
FetcherTest::FetcherTest(Date fixedNow, std::string_view accountID, std::string label)
    : fetcher(keychain, http, std::make_shared<NullLogger>(), {}, nullptr)
    , now(fixedNow)
    , accountID_(*UUID::fromString(accountID))
    , label_(std::move(label)) {}

AccountConfig FetcherTest::account(ProviderID provider, std::map<std::string, std::string> overrides) const {
    AccountConfig config;
    config.id = accountID_;
    config.providerID = provider;
    config.label = label_;
    config.overrides = std::move(overrides);
    return config;
}

FetchOutcome FetcherTest::fetch(const AccountConfig& config) const {
    // `now` and `spendRange` are read at this call, so a test sets `spendRange` beforehand.
    return fetcher.fetch(config, false, RefreshReason::scheduled, std::nullopt, std::nullopt, now, 7, spendRange);
}

} // namespace tw::test
