// One account's fetch: secrets, strategies, fallbacks and outcomes.
#include "Concurrency/Task.hpp"
#include "Providers/ClosureStrategy.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stop_token>

namespace tw {
namespace {

using test::InMemoryKeychain;
using test::KeychainOperation;

// The literal is in upper case while the item names below carry the same id in lower case, so
// comparing them with recorded reads also checks the lowercasing. The optional is dereferenced
// during static initialisation, so the text must stay a well-formed UUID.
const UUID accountID = *UUID::fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
// These names are written out instead of being built through AccountConfig. If the naming scheme
// changed, the tests would fail rather than follow the change, and keys already stored under the
// old names would be lost from view.
constexpr std::string_view primaryItem = "tallywick.6ba7b810-9dad-11d1-80b4-00c04fd430c8";
constexpr std::string_view secondaryItem = "tallywick.6ba7b810-9dad-11d1-80b4-00c04fd430c8.secondary";

// The id comes from the context, so the snapshot belongs to the account the fetch ran for, a
// probe's own id included. The label lets a test tell which strategy answered.
UsageSnapshot snapshotFor(const FetchContext& context, std::string label) {
    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.sourceLabel = std::move(label);
    return snapshot;
}

// A strategy that counts its calls and answers with `body`.
struct Probe {
    // The counter is shared with the strategy's closure, so it can still be read after the
    // strategy has moved into a descriptor. Two strategies made from one Probe add to the same
    // count.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    std::shared_ptr<const UsageFetchStrategy>
    strategy(std::string id, std::function<UsageSnapshot(const FetchContext&)> body,
             std::optional<ClosureStrategy::FallbackPolicy> policy = std::nullopt) {
        // An empty policy leaves the fallback decision to the default rule, which the rows with
        // std::nullopt in chainStopRules pin down.
        return std::make_shared<const ClosureStrategy>(id, id, std::move(policy),
                                                       [calls = calls, body = std::move(body)](const FetchContext& c) {
                                                           // Counted before the body runs, so a call that ends
                                                           // in an exception is counted too.
                                                           ++*calls;
                                                           return body(c);
                                                       });
    }
};

// The auto parameter keeps the concrete error type in the closure. Taking a std::exception by
// value would slice the error, and the as<ProviderError>() checks on the outcome would find
// nothing.
std::function<UsageSnapshot(const FetchContext&)> throwing(auto error) {
    return [error](const FetchContext&) -> UsageSnapshot { throw error; };
}

std::function<UsageSnapshot(const FetchContext&)> succeeding(std::string label = "ok") {
    return [label](const FetchContext& c) { return snapshotFor(c, label); };
}

// The order of the vector is the order in which the fetch tries the strategies. Tests that use the
// default key kind need not store a key: with no item in the keychain the strategies still run and
// see an empty secret.
ProviderDescriptor descriptorWith(std::vector<std::shared_ptr<const UsageFetchStrategy>> strategies,
                                  CredentialKind kind = CredentialKind::apiKey({})) {
    ProviderDescriptor descriptor;
    descriptor.id = ProviderID::poe;
    descriptor.displayName = "Poe";
    descriptor.credentialKind = std::move(kind);
    descriptor.allowedHosts = {"api.example.com"};
    descriptor.strategies = std::move(strategies);
    return descriptor;
}

AccountConfig account() {
    AccountConfig config;
    config.id = accountID;
    config.providerID = ProviderID::poe;
    config.label = "Work";
    return config;
}

// Members are initialised in declaration order, and fetcher is built from keychain, http and
// logger, so it must stay below them. The fixture keeps its own shared pointers so that a test can
// inspect what the fetcher did with each. No request log is set.
struct Fixture {
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();
    UsageFetcher fetcher{keychain, http, logger, Environment{{"HOME", "/home/test"}}, nullptr};
    // A fixed time keeps the results independent of the day on which the tests run.
    Date now = test::dateAt("2025-06-01T12:00:00Z");

    // The defaults describe an unattended refresh with the stored secrets. The two replacing
    // values stand in for stored secrets when they are set; an empty string counts as set.
    FetchOutcome fetch(const ProviderDescriptor& descriptor, const AccountConfig& config = account(),
                       RefreshReason reason = RefreshReason::scheduled,
                       std::optional<std::string> replacing = std::nullopt,
                       std::optional<std::string> replacingSecondary = std::nullopt) {
        // The false forbids interaction, 30 is the window in days and the last argument is the
        // absent window interval. contextCarriesTheAccountAndTheCallersValues calls the fetcher
        // directly because it needs other values here.
        return fetcher.fetch(descriptor, config, false, reason, replacing, replacingSecondary, now, 30, std::nullopt);
    }
};

TEST(UsageFetcher, chainFallsBackToTheNextStrategy) {
    Fixture f;
    Probe first, second;
    // The first error carries text shaped like a key, as a server may echo one back, so this test
    // checks the cleaning of messages along with the fallback.
    const auto descriptor = descriptorWith(
        {first.strategy("poe.a", throwing(ProviderError::apiError("Poe", 500, "token sk-proj-abcdefghijklmnopqrstu"))),
         second.strategy("poe.b", succeeding("b"))});
    const FetchOutcome outcome = f.fetch(descriptor);

    // Fatal, because the snapshot is dereferenced below.
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.snapshot->sourceLabel, "b");
    EXPECT_EQ(outcome.accountID, accountID);
    ASSERT_EQ(outcome.attempts.size(), 2u);
    EXPECT_EQ(outcome.attempts[0].strategyID, "poe.a");
    EXPECT_FALSE(outcome.attempts[0].succeeded);
    ASSERT_TRUE(outcome.attempts[0].message.has_value());
    // The key-shaped run must be gone from the recorded message. The log line checked at the end
    // of this test is built from that same message, so the check covers the log too.
    EXPECT_EQ(outcome.attempts[0].message->find("abcdefghijklmnop"), std::string::npos) << *outcome.attempts[0].message;
    // A successful attempt has no message, even though an earlier one in the chain failed.
    EXPECT_EQ(outcome.attempts[1], (FetchOutcome::Attempt{"poe.b", true, std::nullopt}));

    const auto lines = f.logger->lines("fetch");
    // Two attempts but one line: the failure is logged at debug level and the success adds
    // nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::debug);
    EXPECT_EQ(lines[0].rawMessage, "poe.a failed for Work: " + *outcome.attempts[0].message);
}

TEST(UsageFetcher, chainStopRules) {
    struct Row {
        const char* name;
        std::function<UsageSnapshot(const FetchContext&)> first;
        std::optional<ClosureStrategy::FallbackPolicy> firstPolicy;
        // Decides three expectations at once: the second strategy's call count, the number of
        // attempts, and whether the fetch succeeds, since the second strategy succeeds when it is
        // reached.
        bool secondRuns;
        // Left empty in rows where the second strategy rescues the fetch and no error remains to
        // be compared.
        std::function<bool(const FetchOutcome&)> errorIs;
    };
    // Looks for the type first, so an outcome with no error or with another kind of error gives
    // false instead of dereferencing a null pointer.
    const auto providerError = [](ProviderError expected) {
        return
            [expected](const FetchOutcome& o) { return o.as<ProviderError>() && *o.as<ProviderError>() == expected; };
    };
    // The first and third rows throw the same rejected-key error. With no policy it ends the
    // chain; with a policy that returns true the chain goes on, so a strategy's own policy wins
    // over the default rule. The time-out has the same class as the HTTP client's cancellation, so
    // the class alone must not stop the chain.
    const Row rows[] = {
        {"rejected key ends the chain", throwing(ProviderError::invalidCredentials("Poe")), std::nullopt, false,
         providerError(ProviderError::invalidCredentials("Poe"))},
        {"missing permission ends the chain", throwing(ProviderError::insufficientPermissions("Poe", "d")),
         std::nullopt, false, providerError(ProviderError::insufficientPermissions("Poe", "d"))},
        {"a strategy that always falls back", throwing(ProviderError::invalidCredentials("Poe")),
         [](const std::exception&) { return true; }, true, nullptr},
        {"time-out is not a cancellation", throwing(HTTPAPIError::timedOut()), std::nullopt, true, nullptr},
        {"a foreign exception falls back", throwing(std::runtime_error("odd")), std::nullopt, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        Probe first, second;
        const auto descriptor = descriptorWith(
            {first.strategy("poe.a", row.first, row.firstPolicy), second.strategy("poe.b", succeeding())});
        const FetchOutcome outcome = f.fetch(descriptor);
        EXPECT_EQ(*second.calls, row.secondRuns ? 1 : 0);
        EXPECT_EQ(outcome.attempts.size(), row.secondRuns ? 2u : 1u);
        EXPECT_EQ(outcome.isSuccess(), row.secondRuns);
        // The first strategy fails in each row and the second one, when it runs, succeeds, so the
        // count is one either way.
        EXPECT_EQ(f.logger->lines("fetch").size(), 1u);
        // A std::function made from nullptr is empty, and calling it would throw
        // std::bad_function_call.
        if (row.errorIs) {
            EXPECT_TRUE(row.errorIs(outcome));
            EXPECT_FALSE(outcome.wasCancelled());
        }
    }
}

TEST(UsageFetcher, whenEveryStrategyFailsTheLastErrorEndsTheFetch) {
    Fixture f;
    Probe a, b, c;
    // Three different errors, so the final one can be told apart from the earlier ones. Each of
    // them lets the chain go on under the default rule.
    const auto descriptor =
        descriptorWith({a.strategy("poe.a", throwing(ProviderError::notAvailable("Poe", "x"))),
                        b.strategy("poe.b", throwing(HTTPAPIError::transport("reset"))),
                        c.strategy("poe.c", throwing(ProviderError::rateLimited("Poe", std::nullopt)))});
    const FetchOutcome outcome = f.fetch(descriptor);
    EXPECT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.attempts.size(), 3u);
    // The outcome carries the error of poe.c, the last strategy tried; the earlier failures
    // survive only as attempts.
    ASSERT_NE(outcome.as<ProviderError>(), nullptr);
    EXPECT_TRUE(outcome.as<ProviderError>()->isRateLimited());
    // The attempt holds the user-facing text with its prefix, not the bare "reset" the error was
    // built with.
    EXPECT_EQ(outcome.attempts[1].message, "Network error: reset");
    EXPECT_EQ(f.logger->lines("fetch").size(), 3u);
}

TEST(UsageFetcher, theThreeCancellationSignals) {
    struct Row {
        const char* name;
        std::function<UsageSnapshot(const FetchContext&)> body;
        bool stopRequested;
    };
    // The first two errors mean cancellation by themselves. The last two are ordinary failures
    // that count as cancellation only because stop was requested: in chainStopRules the same
    // rejected key is reported as it is, and the same time-out moves on to the next strategy.
    const Row rows[] = {
        {"the task's cancellation error", throwing(CancellationError()), false},
        {"the HTTP client's cancellation", throwing(HTTPAPIError::cancelled()), false},
        {"any error after stop was requested", throwing(ProviderError::invalidCredentials("Poe")), true},
        {"a time-out after stop was requested", throwing(HTTPAPIError::timedOut()), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        Probe first, second;
        const auto descriptor = descriptorWith(
            {first.strategy("poe.a", succeeding("never"), std::nullopt), second.strategy("poe.b", succeeding())});
        // The first strategy fails in the chosen way; a later one must never run.
        const auto failing =
            descriptorWith({first.strategy("poe.a", row.body, [](const std::exception&) { return true; }),
                            second.strategy("poe.b", succeeding())});
        std::stop_source stop;
        if (row.stopRequested) {
            stop.request_stop();
        }
        // The fetch has no token parameter; it sees the stop request through the scope around the
        // call. Stop is requested before the fetch begins, yet the first strategy is still tried,
        // which is why one attempt is expected below.
        const FetchOutcome outcome = withCancellationScope(stop.get_token(), [&] { return f.fetch(failing); });
        EXPECT_TRUE(outcome.wasCancelled());
        // Whichever signal arrived, the outcome holds the HTTP cancellation error, so callers have
        // a single form to look for. In the first row a CancellationError goes in and an
        // HTTPAPIError comes out.
        ASSERT_NE(outcome.as<HTTPAPIError>(), nullptr);
        EXPECT_TRUE(outcome.as<HTTPAPIError>()->isCancelled());
        ASSERT_EQ(outcome.attempts.size(), 1u);
        // The attempt says "cancelled" instead of the text of the error that was thrown, such as
        // the rejected key.
        EXPECT_EQ(outcome.attempts[0], (FetchOutcome::Attempt{"poe.a", false, "cancelled"}));
        EXPECT_EQ(*second.calls, 0);
        // A cancelled attempt is recorded in the outcome but, unlike a failed one, not logged.
        EXPECT_EQ(f.logger->count(), 0u);
        (void)descriptor;
    }

    // A strategy that succeeds although stop was requested still gives its snapshot.
    Fixture f;
    Probe only;
    std::stop_source stop;
    stop.request_stop();
    const FetchOutcome outcome = withCancellationScope(
        stop.get_token(), [&] { return f.fetch(descriptorWith({only.strategy("poe.a", succeeding())})); });
    // The stop request only changes how an error is read; a result that did arrive is not thrown
    // away.
    EXPECT_TRUE(outcome.isSuccess());
    EXPECT_FALSE(outcome.wasCancelled());
}

TEST(UsageFetcher, fetchEndsWithoutStrategiesOrWithoutAnImplementation) {
    Fixture f;
    // An empty chain leaves no strategy error to pass on, so the fetch has to supply one of its
    // own.
    const FetchOutcome empty = f.fetch(descriptorWith({}));
    ASSERT_NE(empty.as<ProviderError>(), nullptr);
    EXPECT_EQ(*empty.as<ProviderError>(), ProviderError::notAvailable("Poe", "no strategy produced a result"));
    EXPECT_TRUE(empty.attempts.empty());

    // An identifier this build has no descriptor for (the list grows as providers land).
    std::optional<ProviderID> missing;
    // The first identifier without a descriptor is searched for at run time, so adding a provider
    // does not break the test.
    for (const ProviderID id : allCases<ProviderID>()) {
        if (ProviderManifest::descriptor(id) == nullptr) {
            missing = id;
            break;
        }
    }
    // By now the empty-chain half has run; only the rest is skipped, and the dereference of
    // missing below relies on this exit.
    if (!missing) {
        GTEST_SKIP() << "every provider has a descriptor";
    }
    // Forgets whatever the first fetch did with the keychain, so that the final check speaks for
    // the second fetch alone.
    f.keychain->clearCalls();
    AccountConfig config = account();
    config.providerID = *missing;
    // This overload takes no descriptor and has to find one through config.providerID, which is
    // the step that fails here.
    const FetchOutcome outcome =
        f.fetcher.fetch(config, false, RefreshReason::scheduled, std::nullopt, std::nullopt, f.now, 30, std::nullopt);
    ASSERT_NE(outcome.as<ProviderError>(), nullptr);
    // The display name lives in the descriptor, so without one the message falls back to the raw
    // text of the identifier.
    EXPECT_EQ(*outcome.as<ProviderError>(),
              ProviderError::notAvailable(std::string(rawValue(*missing)),
                                          "this build has no implementation for that provider"));
    EXPECT_TRUE(outcome.attempts.empty());
    // The missing descriptor ends the fetch before a secret is read, so no keyring prompt can
    // appear for a provider that cannot run.
    EXPECT_TRUE(f.keychain->calls().empty());
}

TEST(UsageFetcher, readsTheItemsItsCredentialKindNeeds) {
    const CredentialField field{};
    struct Row {
        const char* name;
        CredentialKind kind;
        // Replaces the primary item name; the secondary name follows from it with the suffix
        // ".secondary", as in "mine" and "mine.secondary".
        std::optional<std::string> itemOverride;
        // Absent means read the stored key. An empty string is a value like any other: in the last
        // row it suppresses the primary read and reaches the strategy as "".
        std::optional<std::string> replacing;
        // Compared in order and in number, so the primary must be read first and a repeated read
        // fails the row.
        std::vector<std::string> expectedReads;
        std::optional<std::string> expectedSecret;
        std::optional<std::string> expectedSecondary;
    };
    const std::string primary(primaryItem), secondary(secondaryItem);
    // The key is stored with spaces around it and must reach the strategy unchanged, so the
    // fetcher does not trim. The kinds that can hold two secrets read both items, and this does
    // not depend on the flag given to apiKeyPair.
    const Row rows[] = {
        {"local files read nothing",
         CredentialKind::localProbe("logs"),
         std::nullopt,
         std::nullopt,
         {},
         std::nullopt,
         std::nullopt},
        {"a key reads one item",
         CredentialKind::apiKey(field),
         std::nullopt,
         std::nullopt,
         {primary},
         " key-1 ",
         std::nullopt},
        {"browser sign-in reads its grant",
         CredentialKind::oauthConnect("s"),
         std::nullopt,
         std::nullopt,
         {primary},
         " key-1 ",
         std::nullopt},
        {"a pair reads two",
         CredentialKind::apiKeyPair(field, field, false),
         std::nullopt,
         std::nullopt,
         {primary, secondary},
         " key-1 ",
         "key-2"},
        {"a key with connection reads two",
         CredentialKind::apiKeyWithOptionalConnect(field, "c", "a"),
         std::nullopt,
         std::nullopt,
         {primary, secondary},
         " key-1 ",
         "key-2"},
        {"an item name of its own",
         CredentialKind::apiKeyPair(field, field, true),
         "mine",
         std::nullopt,
         {"mine", "mine.secondary"},
         "own-1",
         "own-2"},
        {"a typed primary still reads the stored secondary",
         CredentialKind::apiKeyPair(field, field, true),
         std::nullopt,
         "",
         {secondary},
         "",
         "key-2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // The four items exist in each row, so reading a wrong one would succeed and show up in
        // both the list of reads and the secret, rather than pass as a missing key.
        f.keychain->store(primary, " key-1 ")
            .store(secondary, "key-2")
            .store("mine", "own-1")
            .store("mine.secondary", "own-2");
        // The strategy copies what it was given into these, because the context itself is not
        // available after the fetch.
        std::optional<std::string> seenSecret, seenSecondary;
        Probe probe;
        const auto descriptor = descriptorWith({probe.strategy("poe.a",
                                                               [&](const FetchContext& c) {
                                                                   seenSecret = c.secret;
                                                                   seenSecondary = c.secondarySecret;
                                                                   return snapshotFor(c, "ok");
                                                               })},
                                               row.kind);
        AccountConfig config = account();
        config.keychainReferenceOverride = row.itemOverride;
        EXPECT_TRUE(f.fetch(descriptor, config, RefreshReason::scheduled, row.replacing).isSuccess());
        std::vector<std::string> reads;
        for (const auto& call : f.keychain->calls(KeychainOperation::read)) {
            reads.push_back(call.reference);
            // The fixture fetches without interaction, and that has to reach each keychain read;
            // otherwise a background refresh could bring up a keyring prompt.
            EXPECT_FALSE(call.allowInteraction);
        }
        EXPECT_EQ(reads, row.expectedReads);
        EXPECT_EQ(seenSecret, row.expectedSecret);
        EXPECT_EQ(seenSecondary, row.expectedSecondary);
    }
}

// Only a keyring that answered "no such item" reads as no key; every other failure ends the fetch
// with the keyring's own error, so the user is not told to paste a key that is safe in the keyring.
TEST(UsageFetcher, keychainStatusesOfTheSecretReads) {
    // A kind with two secrets makes the number of reads tell whether the fetch went on after the
    // primary: one when it ended there, two when it continued.
    const CredentialKind pair = CredentialKind::apiKeyPair({}, {}, true);
    struct Row {
        const char* name;
        int32_t primaryStatus;
        // Empty when the status should not end the fetch.
        std::optional<KeychainError> endsWith;
    };
    // The first two errors name the item concerned, while the third carries the status code, since
    // that failure is not about one item.
    const Row rows[] = {
        {"approval needed ends the fetch", InMemoryKeychain::interactionNotAllowed,
         KeychainError::ownershipRequired(std::string(primaryItem))},
        {"a dismissed prompt ends the fetch", InMemoryKeychain::userCanceled,
         KeychainError::accessDenied(std::string(primaryItem))},
        {"no keyring ends the fetch", InMemoryKeychain::notAvailable,
         KeychainError::unexpectedStatus(InMemoryKeychain::notAvailable)},
        {"no item reads as no key", InMemoryKeychain::itemNotFound, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.keychain->store(std::string(primaryItem), "k").store(std::string(secondaryItem), "s");
        // The scripted status overrides the stored value for this read. In the last row the item
        // is therefore in the store, and it is the status alone that makes the key absent.
        f.keychain->answer(KeychainOperation::read, std::string(primaryItem), row.primaryStatus);
        Probe probe;
        // Starts with a value the fetch cannot produce here, so an empty result proves that the
        // strategy ran and was given no key.
        std::optional<std::string> seen = "unset";
        const auto descriptor = descriptorWith({probe.strategy("poe.a",
                                                               [&](const FetchContext& c) {
                                                                   seen = c.secret;
                                                                   return snapshotFor(c, "ok");
                                                               })},
                                               pair);
        const FetchOutcome outcome = f.fetch(descriptor);
        if (row.endsWith) {
            // The keyring error ends the fetch before the chain starts, so there is no strategy
            // call and no attempt to record.
            EXPECT_EQ(*probe.calls, 0);
            EXPECT_TRUE(outcome.attempts.empty());
            ASSERT_NE(outcome.as<KeychainError>(), nullptr);
            EXPECT_EQ(*outcome.as<KeychainError>(), *row.endsWith);
            EXPECT_EQ(std::string(outcome.as<KeychainError>()->what()), row.endsWith->what());
            EXPECT_EQ(f.keychain->calls(KeychainOperation::read).size(), 1u) << "the secondary is not read";
        } else {
            EXPECT_TRUE(outcome.isSuccess());
            EXPECT_EQ(seen, std::nullopt);
            // A missing primary does not cut the reading short; the secondary is still asked for.
            EXPECT_EQ(f.keychain->calls(KeychainOperation::read).size(), 2u);
        }
    }
}

TEST(UsageFetcher, ownHostJoinsTheAllowListOnlyWhenItIsAValidHostName) {
    // No strategies are needed: allowedHosts is called directly and works from the descriptor and
    // the account alone.
    ProviderDescriptor descriptor = descriptorWith({});
    descriptor.allowedHosts = {"api.example.com", "myshopify.example"};
    descriptor.hostFromOverrideKey = "shop";
    struct Row {
        const char* typed;
        // The host expected at the end of the list, or empty when the typed text must add nothing.
        std::optional<std::string> added;
    };
    const Row rows[] = {
        {"   ", std::nullopt},
        {"intranet", std::nullopt},
        {"  HTTPS://Shop.Example.COM:8443/admin?x=1 ", "shop.example.com"},
        {"store.example.org/path", "store.example.org"},
        {"user:pw@store.example.org", "store.example.org"},
        {"shop_1.example.com", std::nullopt},
        {"shop..example.com", std::nullopt},
        {"shop.example.com.", std::nullopt},
        // An internationalised name is the same host as its ASCII form.
        {"münchen.example", "xn--mnchen-3ya.example"},
        {"https://BÜCHER.example:8443/shop", "xn--bcher-kva.example"},
        {"bad\xC3.example", std::nullopt},
        {"evil.com#.example.com", "evil.com"},
        {"[::1]", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        AccountConfig config = account();
        config.overrides["shop"] = row.typed;
        // The fixed hosts keep their order and stay in the list even when the typed text is
        // refused; an accepted host comes last.
        std::vector<std::string> expected = descriptor.allowedHosts;
        if (row.added) {
            expected.push_back(*row.added);
        }
        EXPECT_EQ(UsageFetcher::allowedHosts(descriptor, config), expected);
    }
    // Without the key, or for a provider without an override key, the list stays as it is.
    AccountConfig plain = account();
    // The two halves are tested apart: here the descriptor names an override key but the account
    // has no value, below the account has a value but the descriptor no longer names a key.
    EXPECT_EQ(UsageFetcher::allowedHosts(descriptor, plain), descriptor.allowedHosts);
    plain.overrides["shop"] = "shop.example.com";
    descriptor.hostFromOverrideKey.reset();
    EXPECT_EQ(UsageFetcher::allowedHosts(descriptor, plain), descriptor.allowedHosts);

    EXPECT_EQ(UsageFetcher::hostComponent(""), std::nullopt);
    EXPECT_EQ(UsageFetcher::hostComponent("localhost"), std::nullopt);
}

// A host name that could not be looked up is worth checking only when the user typed it: the
// store's own address asks for that, a provider's fixed host only for the connection.
TEST(UsageFetcher, onlyAHostTheUserTypedIsToldToBeChecked) {
    struct Case {
        const char* name;
        const char* failingHost;
        // Whether failingHost is the one from the account's override, which decides if the advice
        // mentions the host name.
        bool typed;
    };
    const Case cases[] = {
        {"the typed store address", "shop.example.com", true},
        {"the provider's own host", "api.example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Probe probe;
        // The error is built in the same way for both rows, so the difference in wording has to
        // come from the fetch, which can compare the failing host with the one the user typed.
        const HTTPAPIError lookup = HTTPAPIError::transport(HTTPAPIError::lookupFailure(c.failingHost, false));
        ProviderDescriptor descriptor = descriptorWith({probe.strategy("poe.a", throwing(lookup))});
        descriptor.hostFromOverrideKey = "shop";
        AccountConfig config = account();
        // Mixed case, a scheme and a slash: the typed text must be reduced to "shop.example.com"
        // before it can match the failing host.
        config.overrides["shop"] = "https://Shop.Example.com/";
        const FetchOutcome outcome = f.fetch(descriptor, config);
        ASSERT_TRUE(outcome.error);
        // For the typed host this reads "Check your internet connection and the host name, then
        // try again."; for the provider's host the middle part is left out.
        const std::string expected = "Network error: could not look up " + std::string(c.failingHost) +
                                     ". Check your internet connection" + (c.typed ? " and the host name" : "") +
                                     ", then try again.";
        EXPECT_EQ(outcome.error->localizedDescription(), expected);
        ASSERT_EQ(outcome.attempts.size(), 1u);
        // The attempt must carry the adapted text too, or the list of attempts and the final error
        // would give different advice.
        EXPECT_EQ(outcome.attempts[0].message, expected);
        // Adapting the text must not change the class or kind of the error, since callers tell a
        // transport failure by them.
        const auto* http = dynamic_cast<const HTTPAPIError*>(outcome.error.get());
        ASSERT_NE(http, nullptr);
        EXPECT_TRUE(http->isTransport());
    }
}

// A refused certificate on the store's own address is first of all the store's own certificate
// (self-signed, expired, made for another name); on a provider's fixed host it points at the
// network in between, as before.
TEST(UsageFetcher, aTypedHostsRefusedCertificateNamesItsOwnCertificateFirst) {
    using Fault = HTTPAPIError::CertificateFault;
    struct Case {
        const char* name;
        const char* failingHost;
        Fault fault;
        const char* expected;
    };
    // The untrusted and expired faults appear for both hosts, which shows that the advice depends
    // on the host as well as on the fault. For a typed host it turns to the user's server first;
    // for the provider's host the server is not the user's to mend, so it starts with the network
    // or the clock.
    const Case cases[] = {
        {"self-signed store", "shop.example.com", Fault::untrusted,
         "the certificate of shop.example.com was not accepted because it is not signed by an authority this "
         "computer trusts. If your server uses a self-signed certificate, give it one from a trusted authority; "
         "otherwise a proxy or captive portal may be in the way, so check your network, then try again."},
        {"expired store", "shop.example.com", Fault::expired,
         "the certificate of shop.example.com was not accepted because it has expired. Your server has to renew "
         "its certificate; if it is current, check this computer's date and time, then try again."},
        {"store certificate for another name", "shop.example.com", Fault::otherHost,
         "the certificate of shop.example.com was not accepted because it was issued for another host. Check that "
         "the address is the one your server's certificate names; if it is, something on your network may be "
         "answering in its place, so check your network, then try again."},
        {"store certificate not valid yet", "shop.example.com", Fault::notYetValid,
         "the certificate of shop.example.com was not accepted because it is not valid yet. Check the dates of "
         "your server's certificate, then this computer's date and time, and try again."},
        {"revoked store certificate", "shop.example.com", Fault::revoked,
         "the certificate of shop.example.com was not accepted because it has been revoked. Your server has to "
         "replace its certificate; try again once it has."},
        {"a certificate nothing is known of reads the same", "shop.example.com", Fault::unverified,
         "the certificate of shop.example.com was not accepted because it could not be verified. Check your "
         "network, then try again."},
        {"the provider's own host", "api.example.com", Fault::untrusted,
         "the certificate of api.example.com was not accepted because it is not signed by an authority this "
         "computer trusts. A proxy or captive portal may be in the way; check your network, then try again."},
        {"the provider's own host, expired", "api.example.com", Fault::expired,
         "the certificate of api.example.com was not accepted because it has expired. Check this computer's date "
         "and time; if they are right, the service has to renew its certificate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Probe probe;
        // As with the failed look-up, the error itself does not say that the host was typed; the
        // fetch has to find that out from the override.
        const HTTPAPIError refused =
            HTTPAPIError::transport(HTTPAPIError::certificateFailure(c.failingHost, c.fault, false));
        ProviderDescriptor descriptor = descriptorWith({probe.strategy("poe.a", throwing(refused))});
        descriptor.hostFromOverrideKey = "shop";
        AccountConfig config = account();
        config.overrides["shop"] = "https://Shop.Example.com/shop";
        const FetchOutcome outcome = f.fetch(descriptor, config);
        ASSERT_TRUE(outcome.error);
        // The table holds only what follows the common prefix, which is added here.
        EXPECT_EQ(outcome.error->localizedDescription(), "Network error: " + std::string(c.expected));
        // The adapted error must still be a transport error of the same class.
        const auto* http = dynamic_cast<const HTTPAPIError*>(outcome.error.get());
        ASSERT_NE(http, nullptr);
        EXPECT_TRUE(http->isTransport());
    }
}

TEST(UsageFetcher, probeUsesTypedValuesAndNeverTouchesStoredItems) {
    Fixture f;
    // An item that was there before the probe, so that the strategy has something real to
    // overwrite and delete.
    f.keychain->store("tallywick.existing", "stored");
    std::optional<std::string> seenSecret;
    std::vector<std::string> seenHosts;
    bool seenInteraction = false;
    Probe probe;
    // The strategy records what it was given and then tries to change the keychain through its
    // context, the only way to it that a strategy is handed.
    ProviderDescriptor descriptor =
        descriptorWith({probe.strategy("poe.a", [&](const FetchContext& c) -> UsageSnapshot {
            seenSecret = c.secret;
            seenHosts = c.allowedHosts;
            seenInteraction = c.allowsInteraction;
            // A strategy that would store a refreshed token, and tidy an old one.
            c.keychain->write("tallywick.existing", "replaced");
            // Uses the id of the probe itself, so the test also catches a new item left behind for
            // an account that does not exist.
            c.keychain->write("tallywick." + c.accountID.lowercaseString(), "token");
            c.keychain->delete_("tallywick.existing");
            // Fails on purpose after the writes, so that the log line of a probe can be checked as
            // well.
            throw ProviderError::apiError("Poe", 500, std::nullopt);
        })});
    descriptor.hostFromOverrideKey = "shop";
    // A probe takes the typed values directly and no AccountConfig, as the account may not have
    // been saved yet.
    const FetchOutcome outcome =
        f.fetcher.probe(descriptor, " typed ", std::nullopt, {{"shop", "Shop.Example.com"}}, f.now, 30, std::nullopt);

    // The probe runs under an id of its own, so nothing it yields can be taken for the data of an
    // existing account.
    EXPECT_NE(outcome.accountID, accountID);
    EXPECT_EQ(seenSecret, " typed ");
    // No flag is passed for this: a probe allows interaction by itself, unlike the fixture's
    // scheduled fetch.
    EXPECT_TRUE(seenInteraction);
    // The typed shop address joins the allow-list just as it does for a saved account.
    EXPECT_EQ(seenHosts, (std::vector<std::string>{"api.example.com", "shop.example.com"}));
    EXPECT_EQ(f.keychain->items(), (std::map<std::string, std::string>{{"tallywick.existing", "stored"}}));
    // The writes and the deletion are held back before they reach the keychain. Comparing the
    // items alone would also pass if they had been carried out and then undone.
    EXPECT_TRUE(f.keychain->calls().empty());
    const auto lines = f.logger->lines("fetch");
    ASSERT_EQ(lines.size(), 1u);
    // There is no account label to log, so "probe" takes its place. An API error without a detail
    // ends after the status code.
    EXPECT_EQ(lines[0].rawMessage, "poe.a failed for probe: Poe returned HTTP 500.");
}

TEST(UsageFetcher, connectionTestsOfAnAccountDropKeychainWritesAndRefreshesKeepThem) {
    // Only the reason differs between the two rounds, so it alone decides whether the strategy's
    // write is kept.
    for (const RefreshReason reason : {RefreshReason::probe, RefreshReason::scheduled}) {
        Fixture f;
        f.keychain->store(std::string(primaryItem), "stored");
        Probe probe;
        const auto descriptor = descriptorWith({probe.strategy("poe.a", [&](const FetchContext& c) {
            c.keychain->write(primaryItem, "refreshed");
            return snapshotFor(c, "ok");
        })});
        EXPECT_TRUE(f.fetch(descriptor, account(), reason, "typed").isSuccess());
        // A connection test must not replace the user's stored key, while a refresh has to keep a
        // renewed one or the next fetch would start from the old key.
        EXPECT_EQ(f.keychain->stored(primaryItem), reason == RefreshReason::probe ? "stored" : "refreshed");
    }
    // The diagnosis runs the same fetch on a copy that cannot write.
    Fixture f;
    f.keychain->store(std::string(primaryItem), "stored");
    Probe probe;
    const auto descriptor = descriptorWith({probe.strategy("poe.a", [&](const FetchContext& c) {
        c.keychain->write(primaryItem, "refreshed");
        // Only writes are blocked on the copy; with no typed replacement the stored secret is
        // still read and handed over.
        EXPECT_EQ(c.secret, "stored");
        return snapshotFor(c, "ok");
    })});
    // The reason is scheduled, for which the loop above showed that the write is kept, so here it
    // must be the copy that drops it.
    const FetchOutcome outcome = f.fetcher.withoutKeychainWrites().fetch(
        descriptor, account(), false, RefreshReason::scheduled, std::nullopt, std::nullopt, f.now, 30, std::nullopt);
    EXPECT_TRUE(outcome.isSuccess());
    EXPECT_EQ(f.keychain->stored(primaryItem), "stored");
}

TEST(UsageFetcher, aRenewedSecretIsStoredUnderTheItemsTheFetchRead) {
    // A strategy names items from the account id; an account with its own item names must get the
    // write on those, and other names pass untouched.
    struct Case {
        // When set, it replaces the item name built from the account id.
        std::optional<std::string> itemOverride;
        std::string expectedPrimary;
    };
    // Without an override the id-built names are used as they are. With "custom-item" the same two
    // writes must end up under "custom-item" and "custom-item.secondary".
    for (const Case& c : {Case{std::nullopt, std::string(primaryItem)}, Case{"custom-item", "custom-item"}}) {
        Fixture f;
        AccountConfig config = account();
        config.keychainReferenceOverride = c.itemOverride;
        Probe probe;
        const auto descriptor = descriptorWith({probe.strategy("poe.a", [&](const FetchContext& ctx) {
            // The static functions know only the account id, not the override, so the keychain in
            // the context has to translate the name.
            ctx.keychain->write(AccountConfig::keychainReference(ctx.accountID), "renewed");
            ctx.keychain->write(AccountConfig::secondaryKeychainReference(ctx.accountID), "renewed-2");
            ctx.keychain->write("elsewhere", "kept");
            // Reading again by the id-built name finds what was just stored.
            EXPECT_EQ(ctx.keychain->read(AccountConfig::secondaryKeychainReference(ctx.accountID), false), "renewed-2");
            return snapshotFor(ctx, "ok");
        })});
        ASSERT_TRUE(f.fetch(descriptor, config, RefreshReason::scheduled, "typed").isSuccess());
        EXPECT_EQ(f.keychain->stored(c.expectedPrimary), "renewed");
        EXPECT_EQ(f.keychain->stored(c.expectedPrimary + ".secondary"), "renewed-2");
        EXPECT_EQ(f.keychain->stored("elsewhere"), "kept");
        // With an override nothing may be left under the id-built names: a later fetch reads the
        // override's items and would miss a renewed secret stored there.
        if (c.itemOverride) {
            EXPECT_EQ(f.keychain->stored(primaryItem), std::nullopt);
            EXPECT_EQ(f.keychain->stored(secondaryItem), std::nullopt);
        }
    }
}

TEST(UsageFetcher, contextCarriesTheAccountAndTheCallersValues) {
    Fixture f;
    // Holds a copy of the whole context, so the fields can be compared after the fetch, and stays
    // empty if the strategy did not run.
    std::optional<FetchContext> seen;
    Probe probe;
    const auto descriptor = descriptorWith({probe.strategy("poe.a", [&](const FetchContext& c) {
        seen = c;
        return snapshotFor(c, "ok");
    })});
    AccountConfig config = account();
    config.overrides = {{"org", "org-1"}};
    // The window, the 31 days, the interaction flag and the manual reason differ from what the
    // fixture passes, so a value that is fixed somewhere on the way would be noticed.
    const DateInterval window(test::dateAt("2025-05-01T00:00:00Z"), test::dateAt("2025-05-31T23:59:59Z"));
    (void)f.fetcher.fetch(descriptor, config, true, RefreshReason::manual, "k", std::nullopt, f.now, 31, window);
    // Fatal, because the checks below dereference the optional.
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->accountID, accountID);
    EXPECT_EQ(seen->label, "Work");
    EXPECT_EQ(seen->overrides, config.overrides);
    EXPECT_TRUE(seen->allowsInteraction);
    EXPECT_EQ(seen->now, f.now);
    EXPECT_EQ(seen->windowDays, 31);
    EXPECT_EQ(seen->windowInterval, window);
    EXPECT_EQ(seen->environment, (Environment{{"HOME", "/home/test"}}));
    EXPECT_EQ(seen->allowedHosts, descriptor.allowedHosts);
    EXPECT_EQ(seen->logger, f.logger);
    // Shared pointers compare by identity: for this account, which has no item name of its own and
    // is not on a connection test, the strategy gets the very keychain the fetcher was built with.
    EXPECT_EQ(seen->keychain, f.keychain);
    EXPECT_EQ(seen->http, f.http) << "without a request log the client is not wrapped";
}

TEST(UsageFetcher, everyRequestIsRecordedWithItsReasonAndAccount) {
    // Declared first and so destroyed last: the folder outlives the log and the fetcher that use a
    // file in it.
    const test::TempDirectory folder;
    auto log = std::make_shared<const NetworkLog>(folder / "network.jsonl");
    Fixture f;
    // Setting the log after construction is enough; from then on the client handed to strategies
    // is a recorder around the scripted one.
    f.fetcher.networkLog = log;
    f.http->always("https://api.example.com/", test::Reply::json("{}"));
    Probe probe;
    // The request goes out through the context, which is what puts it on the record with the
    // provider, account and reason.
    const auto descriptor = descriptorWith({probe.strategy("poe.a", [](const FetchContext& c) {
        (void)c.send(HTTPRequest(*URL::make("https://api.example.com/v1/balance?key=secret")));
        return snapshotFor(c, "ok");
    })});

    // One manual refresh, then one probe. The records are checked by position below, so this order
    // matters.
    EXPECT_TRUE(f.fetch(descriptor, account(), RefreshReason::manual).isSuccess());
    EXPECT_TRUE(f.fetcher.probe(descriptor, "k", std::nullopt, {}, f.now, 30, std::nullopt).isSuccess());

    // The start date lies before any possible record, so nothing is filtered out by time.
    const auto records = log->records(Date::distantPast());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].provider, "poe");
    EXPECT_EQ(records[0].accountID, accountID);
    EXPECT_EQ(records[0].reason, RefreshReason::manual);
    EXPECT_EQ(records[0].host, "api.example.com");
    EXPECT_EQ(records[1].reason, RefreshReason::probe);
    // The id of a probe belongs to no saved account, so the record leaves it out instead of naming
    // an account that cannot be found.
    EXPECT_EQ(records[1].accountID, std::nullopt);
    // The allow-list still reaches the real client through the recorder.
    EXPECT_EQ(f.http->lastRequest().allowedHosts, descriptor.allowedHosts);
}

TEST(UsageFetcher, providersWithoutAnIntegrationFailClearlyWithoutAnyRequest) {
    // One keychain and one client serve the whole table, so the request count at the end covers
    // the rows together.
    auto keychain = std::make_shared<test::InMemoryKeychain>();
    auto http = std::make_shared<test::ScriptedHTTP>();
    const UsageFetcher fetcher(keychain, http, std::make_shared<test::CapturingLogger>(), Environment{}, nullptr);
    struct Row {
        ProviderID id;
        bool storeKey;
        ProviderError expected;
    };
    // The first two rows differ only in the stored key. Without it the fetch ends with a
    // missing-key error that tells the user what to paste; with it the fetch gets as far as the
    // chain and finds no result.
    const Row rows[] = {
        {ProviderID::poe, true, ProviderError::notAvailable("Poe", "no strategy produced a result")},
        {ProviderID::poe, false, ProviderError::missingCredentials("Poe", "Paste a Poe API key.")},
        {ProviderID::deepgram, true, ProviderError::notAvailable("Deepgram", "no strategy produced a result")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.id));
        // A fresh config for each row must bring an id of its own. If the ids were equal, the
        // second row would find the key that the first one stored and would not report it as
        // missing.
        AccountConfig account;
        account.providerID = row.id;
        account.label = "Work";
        if (row.storeKey) {
            keychain->store(account.keychainReference(), "key");
        }
        const FetchOutcome outcome = fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt,
                                                   Date{}, 30, std::nullopt);
        ASSERT_NE(outcome.as<ProviderError>(), nullptr);
        EXPECT_EQ(*outcome.as<ProviderError>(), row.expected);
    }
    // The errors must come from the fetcher itself, without contacting a server first.
    EXPECT_EQ(http->requestCount(), 0u);
}

} // namespace
} // namespace tw
