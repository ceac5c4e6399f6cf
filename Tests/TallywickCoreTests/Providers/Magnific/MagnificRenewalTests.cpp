// A Magnific account through the fetcher: the analytics after a missing or refused grant, the
// renewed grant stored in the items the account really uses, a write that fails, and two fetches
// of one account that must renew its grant only once.
#include "Concurrency/Task.hpp"
#include "Config/AccountConfig.hpp"
#include "Providers/Magnific/MagnificBalanceStrategy.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/Magnific/MagnificTesting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Fixed so that the keychain item names derived from it are the same in each run. The dereference
// relies on the literal being a well-formed UUID.
const UUID accountID = *UUID::fromString("7C9E6679-7425-40DE-944B-E07FC1F90AE7");

// Runs the whole fetcher and not one strategy: it reads the account's secrets from the keychain
// itself, tries the balance first and then the analytics, and records each attempt in the outcome.
// Tests therefore put secrets under the names the account config gives and judge the outcome, the
// stored items, the log and the requests.
class MagnificAccount : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"Europe/London"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    std::shared_ptr<test::InMemoryKeychain> keychain = std::make_shared<test::InMemoryKeychain>();
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();
    // Tied to this http object, which stays the same for the whole test, so accepted tokens and
    // standing answers carry over from one fetch to the next.
    test::FakeMagnificMCP mcp{*http};
    // Holds its own pointer to the keychain. A test that replaces the fixture's keychain must set
    // the fetcher's as well, or the two would look at different items.
    UsageFetcher fetcher{keychain, http, logger, Environment{}, nullptr};
    Date now = dateAt("2025-06-01T12:00:00Z");
    AccountConfig account = [] {
        AccountConfig config;
        config.id = accountID;
        config.providerID = ProviderID::magnific;
        config.label = "Studio";
        return config;
    }();

    // Const, and with no state of its own, so the concurrent tests can call it from two threads on
    // the one fetcher.
    FetchOutcome fetch() const {
        return fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt, now, 30,
                             std::nullopt);
    }
    // A standing answer for any number of requests: 12 credits dated 1 June, the day of the fixed
    // time.
    void answerUsage() {
        http->always(std::string(test::magnificUsage),
                     Reply::json(R"({"data":[{"date":"2025-06-01","consumptions":[{"user_credits":12}]}]})"));
    }
    // Counts over the whole test, since the history is not cleared between fetches.
    std::size_t requestsTo(std::string_view url) const {
        std::size_t count = 0;
        for (const auto& request : http->requests()) {
            count += request.url() == url ? 1 : 0;
        }
        return count;
    }
};

// Three fetches build on one another, with the API key stored throughout. A missing grant and a
// token refused twice both fall through to the analytics, while a refused renewal stops the chain
// although the key could still have answered.
TEST_F(MagnificAccount, withoutAGrantOrWithATokenRefusedTwiceTheUsageAPIAnswers) {
    keychain->store(account.keychainReference(), "mg_key");
    answerUsage();
    const FetchOutcome keyOnly = fetch();
    ASSERT_TRUE(keyOnly.isSuccess());
    EXPECT_EQ(keyOnly.snapshot->sourceLabel, "magnific.analytics");
    EXPECT_EQ(keyOnly.snapshot->used, 12);
    // The failed balance attempt is kept ahead of the successful one, so the reason it was skipped
    // can still be shown.
    ASSERT_EQ(keyOnly.attempts.size(), 2u);
    EXPECT_EQ(keyOnly.attempts[0].message, "Magnific: not signed in, so no balance is available");

    // A grant whose token is refused before and after its renewal.
    keychain->store(account.secondaryKeychainReference(), test::grantText(test::magnificGrant("access-0")));
    // Neither access-0 nor access-1 was ever accepted by the fake, so the token fails again after
    // its renewal.
    http->enqueueFor(std::string(test::magnificToken), test::tokenAnswer("access-1"));
    const FetchOutcome refused = fetch();
    ASSERT_TRUE(refused.isSuccess());
    EXPECT_EQ(refused.snapshot->sourceLabel, "magnific.analytics");
    EXPECT_EQ(refused.attempts[0].message, "The MCP server rejected this token. Connect again.");
    // One renewal over both fetches so far: the first had no grant to renew.
    EXPECT_EQ(requestsTo(test::magnificToken), 1u);

    // A refused renewal ends the chain: the user must sign in again.
    http->enqueueFor(std::string(test::magnificToken), Reply::status(400, R"({"error":"invalid_grant"})"));
    // Replaces whatever the previous fetch left in the item. The expiry at now forces a renewal
    // before the token is tried.
    keychain->store(account.secondaryKeychainReference(), test::grantText(test::magnificGrant("access-0", now)));
    const FetchOutcome parked = fetch();
    ASSERT_NE(parked.as<ProviderError>(), nullptr);
    EXPECT_TRUE(parked.as<ProviderError>()->isInvalidCredentials());
    // The analytics was not even attempted.
    EXPECT_EQ(parked.attempts.size(), 1u);
}

TEST_F(MagnificAccount, aRenewedGrantIsStoredInTheItemTheAccountUses) {
    const struct {
        const char* name;
        // Absent when the item names come from the account id; otherwise the override from which
        // the account takes them.
        std::optional<std::string> ownItem;
    } cases[] = {{"items named from the id", std::nullopt}, {"an item of its own", "studio-magnific"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keychain for each row, so the item count at the end covers this row alone.
        keychain = std::make_shared<test::InMemoryKeychain>();
        fetcher.keychain = keychain;
        logger->clear();
        account.keychainReferenceOverride = c.ownItem;
        // Asked for after the override is set, because the name depends on it.
        const std::string item = account.secondaryKeychainReference();
        keychain->store(item, test::grantText(test::magnificGrant("access-0", now)));
        http->always(std::string(test::magnificToken), test::tokenAnswer("access-1"));
        mcp.accept("access-1");

        const FetchOutcome outcome = fetch();
        ASSERT_TRUE(outcome.isSuccess());
        EXPECT_EQ(outcome.snapshot->remaining, 300);
        const auto stored = JSONDecoder{}.decode<MagnificGrant>(keychain->stored(item).value_or(""));
        EXPECT_EQ(stored.accessToken, "access-1");
        EXPECT_EQ(stored.refreshToken, "refresh-access-1");
        EXPECT_EQ(keychain->items().size(), 1u) << "no stray item beside the account's own";
        // The whole list is compared, so a renewal writes one line in this category and no more.
        EXPECT_EQ(logger->lines("magnific"),
                  (std::vector<test::CapturedLine>{{LogLevel::info, "magnific", "refreshed the OAuth grant for Studio",
                                                    "refreshed the OAuth grant for Studio"}}));
    }
}

// By the time the write fails the server has already issued the new token, so dropping it would
// waste a good renewal. The fetch carries on with the token in memory and the failure ends up in
// the log.
TEST_F(MagnificAccount, aGrantThatCannotBeStoredIsUsedAndReported) {
    keychain->store(account.secondaryKeychainReference(), test::grantText(test::magnificGrant("access-0", now)));
    // Scripted once the grant is in place and for writes to this item alone, so the fetcher can
    // still read it.
    keychain->answer(test::KeychainOperation::write, account.secondaryKeychainReference(),
                     test::InMemoryKeychain::authFailed);
    http->always(std::string(test::magnificToken), test::tokenAnswer("access-1"));
    mcp.accept("access-1");

    const FetchOutcome outcome = fetch();
    ASSERT_TRUE(outcome.isSuccess()) << "the fetch goes on with the grant in memory";
    EXPECT_EQ(mcp.toolCallTokens(), (std::vector<std::string>{"access-1"}));
    const auto lines = logger->lines("magnific");
    // The warning takes the place of the success message and does not join it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::warning);
    // The part after the colon comes from the keychain error, so the start is compared and the
    // rest is checked for the token.
    EXPECT_TRUE(lines[0].rawMessage.starts_with("could not store the refreshed OAuth grant for Studio: "))
        << lines[0].rawMessage;
    EXPECT_EQ(lines[0].rawMessage.find("access-1"), std::string::npos);
    EXPECT_FALSE(logger->contains("refreshed the OAuth grant"));
}

// The fetch that comes second must wait for the first and then take up the grant the first one
// stored. If it went on with the text it had read at the start, it would send refresh-0 again and
// the endpoint would refuse it.
TEST_F(MagnificAccount, twoFetchesOfOneAccountRenewItsGrantOnce) {
    keychain->store(account.secondaryKeychainReference(), test::grantText(test::magnificGrant("access-0", now)));
    // A rotating token endpoint: each refresh token works once, and each answer is slow enough for
    // the second fetch to arrive while the first one waits.
    std::atomic<int> issued = 0;
    // The handler refers to locals of this test, which holds because both fetches are finished
    // before the test returns.
    http->always(std::string(test::magnificToken), Reply::handler([&](const HTTPRequest& request) {
                     const std::string body(request.body->begin(), request.body->end());
                     std::this_thread::sleep_for(std::chrono::milliseconds(150));
                     // The atomic increment gives each request its own number, even if two arrive
                     // together.
                     const int n = ++issued;
                     if (n > 1) {
                         return HTTPResponse(400, {}, {'{', '}'});
                     }
                     EXPECT_NE(body.find("refresh_token=refresh-0"), std::string::npos);
                     // There is no lifetime in this answer, so the stored grant has no expiry and
                     // the waiting fetch finds nothing left to renew.
                     const std::string text = R"({"access_token":"access-1","refresh_token":"refresh-1"})";
                     return HTTPResponse(200, {}, std::vector<uint8_t>(text.begin(), text.end()));
                 }));
    mcp.accept("access-1");

    // Lets neither thread begin until both have arrived, so that the fetches really overlap.
    std::latch start(2);
    const auto run = [&] {
        start.arrive_and_wait();
        return fetch();
    };
    // The launch policy is needed: a deferred call would run inside get() on this thread and wait
    // at the latch for a partner that never starts.
    auto first = std::async(std::launch::async, run);
    auto second = std::async(std::launch::async, run);
    const FetchOutcome a = first.get();
    const FetchOutcome b = second.get();

    EXPECT_TRUE(a.isSuccess()) << (a.error ? a.error->localizedDescription() : "");
    EXPECT_TRUE(b.isSuccess()) << (b.error ? b.error->localizedDescription() : "");
    EXPECT_EQ(issued.load(), 1);
    // Both fetches called the tool with the renewed token, and neither tried the old one.
    EXPECT_EQ(mcp.toolCallTokens(), (std::vector<std::string>{"access-1", "access-1"}));
    EXPECT_EQ(JSONDecoder{}
                  .decode<MagnificGrant>(keychain->stored(account.secondaryKeychainReference()).value_or(""))
                  .refreshToken,
              "refresh-1");
}

// One fetch is held inside the token request while a second waits for its turn at the same grant.
// Cancelling the second must end it at once, without the first having finished.
TEST_F(MagnificAccount, aFetchWaitingForTheGrantStopsWhenCancelled) {
    keychain->store(account.secondaryKeychainReference(), test::grantText(test::magnificGrant("access-0", now)));
    std::promise<void> entered;
    std::promise<void> release;
    // Shared so that the handler can hold its own copy of the future.
    auto released = release.get_future().share();
    http->always(std::string(test::magnificToken), Reply::handler([&, released](const HTTPRequest&) {
                     entered.set_value();
                     released.wait();
                     return HTTPResponse(503, {}, {});
                 }));
    auto holder = std::async(std::launch::async, [&] { return fetch(); });
    // From here on the first fetch is certain to be in the middle of its renewal, so the second
    // cannot get ahead of it.
    entered.get_future().wait();

    std::stop_source stop;
    auto waiter = std::async(std::launch::async,
                             [&] { return withCancellationScope(stop.get_token(), [&] { return fetch(); }); });
    // Gives the second fetch time to reach the wait. The stop request stays set once made, so a
    // thread that starts late meets it too.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.request_stop();
    // An expectation and not an assertion, because release has to be set in any case: returning
    // early would leave the handler blocked, and the futures from std::async wait for their
    // threads when destroyed.
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "a cancelled fetch waited for the other fetch's renewal";
    // Set after the check, so the waiting fetch cannot have ended because the renewal did.
    release.set_value();
    EXPECT_TRUE(waiter.get().wasCancelled());
    // The 503 fails the renewal, and with no API key stored the analytics cannot step in.
    EXPECT_FALSE(holder.get().isSuccess());
}

} // namespace
} // namespace tw
