// The usage coordinator's connection tests and diagnosis: typed and stored values, edited settings,
// and that nothing is stored.
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tw {
namespace {

using namespace test::coordinator;
using test::InMemoryKeychain;
using test::KeychainOperation;
using test::Reply;

// --- Connection tests and diagnosis ---------------------------------------------------------------

TEST(UsageCoordinator, connectionTestsStoreNothing) {
    Harness h;
    const auto pair = h.add(ProviderID::replicate, "Pair", "stored-key");
    h.keychain->store(pair.secondaryKeychainReference(), "stored-second");
    h.http->always(usageURL, used(10));
    h.http->enqueueFor(usageURL, used(5));
    h.coordinator->refresh(pair.id, false, RefreshReason::account, start);
    const AccountState before = h.state(pair);
    const AppConfig config = h.coordinator->config();

    h.http->enqueueFor(usageURL, Reply::status(401));
    const auto failing = h.coordinator->probe(pair.id, "typed", std::nullopt, {{"region", "eu"}}, start);
    ASSERT_TRUE(failing);
    EXPECT_FALSE(failing->isSuccess());
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer typed");
    EXPECT_EQ(h.state(pair), before);
    EXPECT_EQ(h.coordinator->config(), config);

    const auto typed = h.coordinator->probe(h.providers.keyed, std::string("new-key"), std::nullopt, {}, start);
    EXPECT_TRUE(typed.isSuccess());
    const auto diagnosis = h.coordinator->diagnose(pair.id, true, start);
    ASSERT_TRUE(diagnosis);
    EXPECT_TRUE(diagnosis->isSuccess());
    EXPECT_EQ(h.state(pair), before);
    EXPECT_TRUE(h.keychain->calls(KeychainOperation::write).empty());
    EXPECT_FALSE(h.coordinator->probe(UUID(), std::nullopt, std::nullopt, {}, start));
    EXPECT_FALSE(h.coordinator->diagnose(UUID(), false, start));

    const auto records = h.networkLog->records(Date::distantPast());
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[1].reason, RefreshReason::probe);
    EXPECT_EQ(records[1].accountID, pair.id);
    EXPECT_EQ(records[2].reason, RefreshReason::probe);
    EXPECT_FALSE(records[2].accountID);
    EXPECT_EQ(records[3].reason, RefreshReason::scheduled);
    EXPECT_TRUE(std::filesystem::exists(h.dir / "history" / (pair.id.lowercaseString() + ".jsonl")));
    EXPECT_EQ(h.history->load(pair.id).size(), 1u);
}

TEST(UsageCoordinator, accountTestsMixTypedAndStoredValuesAndDiagnosisNeverPromptsWhenTold) {
    Harness h;
    h.http->always(usageURL, used(10));

    // Only the key typed: the stored second value is read, and the user may be asked for it.
    const auto pair = h.add(ProviderID::replicate, "Pair", "stored-key");
    h.keychain->store(pair.secondaryKeychainReference(), "stored-second");
    ASSERT_TRUE(h.coordinator->probe(pair.id, "typed", std::nullopt, {}, start));
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer typed");
    EXPECT_EQ(h.keychain->calls(KeychainOperation::read),
              (std::vector<test::KeychainCall>{{KeychainOperation::read, pair.secondaryKeychainReference(), true}}));

    // Edited overrides reach their host; the saved account keeps its own.
    const auto hosted = h.add(ProviderID::fal, "Hosted", "key");
    h.coordinator->updateAccount([](AccountConfig& a) { a.overrides["host"] = "old.example.com"; }, hosted.id);
    ASSERT_TRUE(h.coordinator->probe(hosted.id, std::nullopt, std::nullopt, {{"host", "new.example.com"}}, start));
    EXPECT_EQ(h.http->lastRequest().allowedHosts, (std::vector<std::string>{"api.example.com", "new.example.com"}));
    EXPECT_EQ(h.coordinator->config().account(hosted.id)->overrides.at("host"), "old.example.com");

    // A diagnosis without prompts stops at a key that needs approval: no request, no second read.
    h.keychain->requireApproval(pair.keychainReference());
    h.keychain->clearCalls();
    const std::size_t sent = h.requests();
    const auto diagnosis = h.coordinator->diagnose(pair.id, false, start);
    ASSERT_TRUE(diagnosis);
    ASSERT_TRUE(diagnosis->as<KeychainError>());
    EXPECT_EQ(*diagnosis->as<KeychainError>(), KeychainError::ownershipRequired(pair.keychainReference()));
    EXPECT_TRUE(diagnosis->attempts.empty());
    EXPECT_EQ(h.requests(), sent);
    EXPECT_EQ(h.keychain->calls(KeychainOperation::read),
              (std::vector<test::KeychainCall>{{KeychainOperation::read, pair.keychainReference(), false}}));
}

// A provider this build only lists answers its connection test as its account card does, whether the
// test runs on typed keys or on a stored account: the coverage sentence, in the verdict and in the
// strategies' rows, never the fetcher's "no strategy produced a result".
TEST(UsageCoordinator, aTestOfAProviderOnlyListedAnswersWithTheCoverageSentence) {
    Harness h;
    const std::string note(ProviderCoverage::listedOnlyNote);
    const auto saysNote = [&](const FetchOutcome& outcome) {
        EXPECT_FALSE(outcome.isSuccess());
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->localizedDescription(), note);
        for (const FetchOutcome::Attempt& attempt : outcome.attempts) {
            EXPECT_EQ(attempt.message, note) << attempt.strategyID;
        }
    };
    // One with no strategy at all, one whose only strategy cannot make its request.
    for (const ProviderID listed : {ProviderID::anthropicAdmin, ProviderID::vercelAIGateway}) {
        SCOPED_TRACE(std::string(rawValue(listed)));
        const ProviderDescriptor* descriptor = ProviderManifest::descriptor(listed);
        ASSERT_NE(descriptor, nullptr);
        ASSERT_FALSE(ProviderCoverage::readsService(*descriptor));
        saysNote(h.coordinator->probe(*descriptor, std::string("typed-key"), std::nullopt, {}, start));

        const AccountConfig account = h.add(listed, "Listed", "stored-key");
        const auto typed = h.coordinator->probe(account.id, std::string("typed-key"), std::nullopt, {}, start);
        ASSERT_TRUE(typed);
        saysNote(*typed);
        const auto stored = h.coordinator->diagnose(account.id, false, start);
        ASSERT_TRUE(stored);
        saysNote(*stored);
    }
    EXPECT_TRUE(h.http->requests().empty());

    // A provider that reads keeps its own failure.
    h.http->enqueueFor(usageURL, Reply::status(500));
    const FetchOutcome failing = h.coordinator->probe(h.providers.keyed, std::string("typed"), std::nullopt, {}, start);
    ASSERT_TRUE(failing.error);
    EXPECT_NE(failing.error->localizedDescription(), note);
}

} // namespace
} // namespace tw
