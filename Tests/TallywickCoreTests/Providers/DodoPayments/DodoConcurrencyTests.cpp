// Dodo Payments reads its five extra lists at the same time: the requests are all in flight together
// (twenty for four accounts), cancelling the fetch while they wait ends every one of them, and without
// threads the lists are still read, one after the other.
#include "Concurrency/Task.hpp"
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/DodoPayments/DodoPaymentsDescriptor.hpp"
#include "Providers/DodoPayments/DodoPaymentsStrategy.hpp"
#include "Providers/DodoPayments/DodoRevenue.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "Support/ThreadsRefused.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/DodoPayments/DodoTesting.hpp"
#include "TallywickCoreTests/Providers/RevenueLedgerTesting.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

const std::string emptyPage = R"({"items":[]})";

// Answers the payments at once and holds every extra-list request at the gate: released together they
// read as empty lists, held past the deadline they fail (so their lists go missing), and cancelled
// they fail as the real client does.
Reply gated(test::ArrivalGate& gate) {
    return Reply::handler([&gate](const HTTPRequest& request) -> HTTPResponse {
        if (test::DodoServer::listOf(request) == "payments") {
            return HTTPResponse(200, {}, {emptyPage.begin(), emptyPage.end()});
        }
        switch (gate.pass()) {
        case test::ArrivalGate::Outcome::allArrived:
            return HTTPResponse(200, {}, {emptyPage.begin(), emptyPage.end()});
        case test::ArrivalGate::Outcome::timedOut:
            return HTTPResponse(504, {}, {});
        case test::ArrivalGate::Outcome::cancelled:
            break;
        }
        throw HTTPAPIError::cancelled();
    });
}

class DodoConcurrency : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"UTC"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-04-10T12:00:00Z");
    FetchContext context = test::providerContext(DodoPaymentsDescriptor::descriptor(), http, now, "key");
};

TEST_F(DodoConcurrency, theFiveListsAreInFlightTogether) {
    test::ArrivalGate gate(5);
    http->always("https://", gated(gate));
    const DodoRevenue::Lists lists = DodoRevenue::fetch("live.dodopayments.com", now, "key", context);
    // Read one after the other, each would have waited alone and failed.
    EXPECT_TRUE(lists.failed && lists.refunds && lists.disputes && lists.active && lists.cancelled);
    EXPECT_EQ(gate.arrived(), 5u);
}

TEST_F(DodoConcurrency, cancellingWhileTheyWaitEndsAllFiveAndTheFetch) {
    // Six never arrive: the five wait until they are cancelled.
    test::ArrivalGate gate(6);
    http->always("https://", gated(gate));
    std::stop_source stop;
    std::exception_ptr thrown;
    std::optional<UsageSnapshot> snapshot;
    std::thread fetching([&] {
        try {
            snapshot = withCancellationScope(stop.get_token(), [&] { return DodoPaymentsStrategy().fetch(context); });
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    const bool allWaiting = gate.waitForArrivals(5);
    stop.request_stop();
    const bool allEnded = gate.waitForCancellations(5);
    fetching.join();

    EXPECT_TRUE(allWaiting);
    EXPECT_TRUE(allEnded) << "every held request sees the cancellation";
    EXPECT_FALSE(snapshot.has_value()) << "a cancelled fetch must not return a snapshot";
    ASSERT_TRUE(thrown);
    try {
        std::rethrow_exception(thrown);
    } catch (const HTTPAPIError& error) {
        EXPECT_TRUE(error.isCancelled());
    } catch (const CancellationError&) {
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a cancellation: " << other.what();
    }
    // Payments first, then exactly the five lists; nothing was tried again.
    EXPECT_EQ(http->requestCount(), 6u);
}

TEST_F(DodoConcurrency, fourAccountsPutTwentyRequestsInFlight) {
    test::ArrivalGate gate(20);
    http->always("https://", gated(gate));
    const auto keychain = std::make_shared<test::InMemoryKeychain>();
    const UsageFetcher fetcher{keychain, http, std::make_shared<NullLogger>(), {}, nullptr};
    std::vector<AccountConfig> accounts;
    for (int i = 0; i < 4; ++i) {
        AccountConfig account;
        account.providerID = ProviderID::dodoPayments;
        account.label = "Shop " + std::to_string(i);
        keychain->store(account.keychainReference(), "key-" + std::to_string(i));
        accounts.push_back(account);
    }
    const auto outcomes = fetcher.fetchAll(accounts, false, RefreshReason::manual, 4, now, 30, std::nullopt);
    ASSERT_EQ(outcomes.size(), 4u);
    for (const FetchOutcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.isSuccess());
        // Recurring revenue is there only when the active subscriptions were read in time.
        EXPECT_EQ(outcome.snapshot->spendSummary->pulse->mrr, 0);
    }
    EXPECT_EQ(gate.arrived(), 20u);
    EXPECT_EQ(http->requestCount(), 24u);
}

TEST_F(DodoConcurrency, withoutThreadsTheListsAreReadOneAfterTheOther) {
    http->always("https://", Reply::json(emptyPage));
    DodoRevenue::Lists lists;
    {
        const test::ThreadsRefused refused;
        try {
            std::thread([] {}).join();
            GTEST_SKIP() << "this system starts threads with any stack size";
        } catch (const std::system_error&) {
        }
        lists = DodoRevenue::fetch("live.dodopayments.com", now, "key", context);
    }
    EXPECT_TRUE(lists.failed && lists.refunds && lists.disputes && lists.active && lists.cancelled);
    EXPECT_EQ(http->requestCount(), 5u);
}

} // namespace
} // namespace tw
