// A test fixture that runs one account through the real fetcher: secrets from an in-memory
// keychain, answers from the scripted HTTP client, a fixed time on UTC and a seven-day window, so a
// provider's descriptor, keychain items and strategy are checked together.
#pragma once

#include "Config/AccountConfig.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/FetchOutcome.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tw::test {

class FetcherTest : public ::testing::Test {
protected:
    // Accounts made by `account` carry this id and label.
    FetcherTest(Date now, std::string_view accountID, std::string label);

    // An account of `provider` with the fixture's id and label and the given overrides.
    AccountConfig account(ProviderID provider, std::map<std::string, std::string> overrides = {}) const;
    // A scheduled, non-interactive fetch of seven days at `now`, with `spendRange` as the window.
    FetchOutcome fetch(const AccountConfig& config) const;

    const TimeZone::ScopedOverride zone{"UTC"};
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    UsageFetcher fetcher;
    Date now;
    // A fixed spend window handed to the fetch; none unless a test sets one.
    std::optional<DateInterval> spendRange;

private:
    UUID accountID_;
    std::string label_;
};

} // namespace tw::test
