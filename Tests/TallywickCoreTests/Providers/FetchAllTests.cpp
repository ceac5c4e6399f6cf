// Fetching a batch of accounts: order, concurrency bound and failures of the thread pool.
#include "Concurrency/Task.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"
#include "Support/ThreadsRefused.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>

namespace tw {
namespace {

// A keychain whose reads block until the test opens that item's gate, so a test decides when each
// fetch may finish and watches how many are in flight.
class GatedKeychain final : public KeychainAPI {
public:
    // Each read passes through three states under mutex_: started and in flight, blocked at its
    // gate, then finished. The wait releases the mutex, so further reads can enter and open() can
    // run meanwhile. The result is nullopt for any reference, which makes each fetch end with
    // missing credentials.
    std::optional<std::string> read(std::string_view reference, bool) const override {
        std::unique_lock lock(mutex_);
        started_.emplace_back(reference);
        ++inFlight_;
        highWater_ = std::max(highWater_, inFlight_);
        // This must come before the wait below: waitFor() watches started_ and inFlight_, and a
        // blocked read sends no further signal until its gate opens.
        changed_.notify_all();
        // The predicate is tested before blocking, so a gate opened ahead of time lets a later
        // read straight through. The tests that open all gates early depend on that.
        changed_.wait(lock, [&] { return open_.count(std::string(reference)) > 0; });
        // The count drops and the reference is filed as finished within one hold of the lock, so
        // no observer sees one change without the other.
        --inFlight_;
        finished_.emplace_back(reference);
        changed_.notify_all();
        return std::nullopt;
    }
    void write(std::string_view, std::string_view) const override {}
    bool reissue(std::string_view) const override { return false; }
    void delete_(std::string_view) const override {}
    std::optional<std::vector<uint8_t>> readForeign(std::string_view, const std::optional<std::string>&,
                                                    bool) const override {
        return std::nullopt;
    }

    void open(const std::string& reference) {
        std::lock_guard lock(mutex_);
        open_.insert(reference);
        // Blocked reads and waitFor() share one condition variable, so notify_one could wake a
        // thread whose condition is still false and leave the right one asleep.
        changed_.notify_all();
    }
    // Waits until `count` reads have started and `inFlight` are running.
    void waitFor(std::size_t started, int inFlight) {
        std::unique_lock lock(mutex_);
        // Both counts must match exactly, so ask only for a state that lasts until the test opens
        // another gate. With four slots, (5, 4) means that one read has finished and a fifth has
        // taken its place.
        changed_.wait(lock, [&] { return started_.size() == started && inFlight_ == inFlight; });
    }
    // The list is copied under the lock, so a test can inspect it while worker threads are still
    // appending.
    std::vector<std::string> started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    int highWater() const {
        std::lock_guard lock(mutex_);
        return highWater_;
    }

private:
    // Guards all the fields below. The bookkeeping is mutable because read() is const in the
    // interface; open_ changes only through the non-const open().
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::vector<std::string> started_, finished_;
    mutable int inFlight_ = 0, highWater_ = 0;
    std::set<std::string> open_;
};

// Gates are keyed by keychain reference, so the tests need each config made here to have a
// reference of its own.
std::vector<AccountConfig> accounts(std::size_t count) {
    std::vector<AccountConfig> list;
    for (std::size_t i = 0; i < count; ++i) {
        AccountConfig config;
        config.providerID = ProviderID::poe;
        config.label = "account " + std::to_string(i);
        list.push_back(config);
    }
    return list;
}

// The test and the fetcher share one keychain object, which is how a test opens gates during a
// running fetch. The keychain has to be declared before the fetcher, whose initializer uses it.
// The scripted HTTP gets no replies, because a fetch without a key ends before it needs one.
struct Fixture {
    std::shared_ptr<GatedKeychain> keychain = std::make_shared<GatedKeychain>();
    UsageFetcher fetcher{keychain, std::make_shared<test::ScriptedHTTP>(), std::make_shared<test::CapturingLogger>(),
                         Environment{}, nullptr};
    Date now = test::dateAt("2025-06-01T12:00:00Z");
};

TEST(UsageFetcher, fetchAllKeepsFourInFlightAndReturnsInputOrder) {
    // Checked before the thread exists: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable would end the whole process.
    ASSERT_NE(ProviderManifest::descriptor(ProviderID::poe), nullptr);
    Fixture f;
    const std::vector<AccountConfig> batch = accounts(7);
    std::vector<FetchOutcome> outcomes;
    // fetchAll returns only when the batch is done, and the gates are still shut, so it needs a
    // thread of its own. That thread writes outcomes, which must not be read before the join.
    std::thread caller(
        [&] { outcomes = f.fetcher.fetchAll(batch, false, RefreshReason::manual, 4, f.now, 30, std::nullopt); });

    // Four start at once, in input order; the fifth waits for a free slot.
    f.keychain->waitFor(4, 4);
    std::vector<std::string> firstFour = f.keychain->started();
    // Both lists are sorted, so the comparison shows which four accounts started and says nothing
    // about which thread got there first.
    std::sort(firstFour.begin(), firstFour.end());
    std::vector<std::string> expectedFour;
    for (std::size_t i = 0; i < 4; ++i) {
        expectedFour.push_back(batch[i].keychainReference());
    }
    std::sort(expectedFour.begin(), expectedFour.end());
    EXPECT_EQ(firstFour, expectedFour);

    // Let the latest fetch in input order finish each time, so completions come back out of input
    // order. (Not the latest read to start: the first four reach the keychain in any order.)
    for (std::size_t started = 4; started < 7; ++started) {
        f.keychain->open(batch[started - 1].keychainReference());
        f.keychain->waitFor(started + 1, 4);
    }
    // Accounts 6, 2, 1 and 0 are still blocked here. Opening 5, 4 and 3 a second time changes
    // nothing, as open_ is a set.
    for (int i = 6; i >= 0; --i) {
        f.keychain->open(batch[static_cast<std::size_t>(i)].keychainReference());
    }
    caller.join();

    EXPECT_EQ(f.keychain->highWater(), 4);
    // Account 3 was released first, so this confirms that completion order really differed from
    // input order; otherwise the order check below would prove little.
    EXPECT_NE(f.keychain->finished().front(), batch[0].keychainReference());
    ASSERT_EQ(outcomes.size(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].accountID, batch[i].id);
        // No key is stored, so the balance strategy asks for one.
        ASSERT_NE(outcomes[i].as<ProviderError>(), nullptr);
        EXPECT_TRUE(outcomes[i].as<ProviderError>()->isMissingCredentials());
    }
}

TEST(UsageFetcher, fetchAllLimits) {
    struct Row {
        const char* name;
        std::size_t accounts;
        int64_t limit;
        int expectedHighWater;
    };
    // The expected peak is the limit, raised to at least 1 and capped by the number of accounts:
    // limit 8 with 3 accounts gives 3, and limit 0 with 2 accounts gives 1.
    const Row rows[] = {
        {"a limit above the count starts everything", 3, 8, 3},
        {"a limit of one runs one after another", 3, 1, 1},
        {"a limit below one counts as one", 2, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        const auto batch = accounts(row.accounts);
        std::vector<FetchOutcome> outcomes;
        std::thread caller([&] {
            outcomes = f.fetcher.fetchAll(batch, false, RefreshReason::scheduled, row.limit, f.now, 30, std::nullopt);
        });
        // The peak has to be reached before any gate opens. With gates open from the start, an
        // early read could finish before the third began, and the high water mark might stay below
        // 3.
        f.keychain->waitFor(static_cast<std::size_t>(row.expectedHighWater), row.expectedHighWater);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            f.keychain->open(batch[i].keychainReference());
        }
        caller.join();
        EXPECT_EQ(f.keychain->highWater(), row.expectedHighWater);
        ASSERT_EQ(outcomes.size(), batch.size());
        // Start order is fixed only when one fetch runs at a time; parallel threads may reach the
        // keychain in any order.
        if (row.expectedHighWater == 1) {
            std::vector<std::string> order;
            for (const auto& config : batch) {
                order.push_back(config.keychainReference());
            }
            EXPECT_EQ(f.keychain->started(), order);
        }
    }

    // An empty batch must return by itself: this call runs on the test's own thread, with no gate
    // open and nobody to open one.
    Fixture f;
    EXPECT_TRUE(f.fetcher.fetchAll({}, false, RefreshReason::scheduled, 4, f.now, 30, std::nullopt).empty());
    EXPECT_TRUE(f.keychain->started().empty());
}

TEST(UsageFetcher, cancellingTheCallerCancelsEveryFetchOfTheBatch) {
    Fixture f;
    const auto batch = accounts(6);
    // All gates are opened first because fetchAll runs on this thread; a fetch that still read the
    // keychain would otherwise block the test for good.
    for (const auto& config : batch) {
        f.keychain->open(config.keychainReference());
    }
    std::stop_source stop;
    // The stop is requested before the scope is entered, so no fetch of the batch can begin ahead
    // of it. All six must report cancellation, including the two beyond the limit of four.
    stop.request_stop();
    const auto outcomes = withCancellationScope(stop.get_token(), [&] {
        return f.fetcher.fetchAll(batch, false, RefreshReason::scheduled, 4, f.now, 30, std::nullopt);
    });
    ASSERT_EQ(outcomes.size(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].accountID, batch[i].id);
        EXPECT_TRUE(outcomes[i].wasCancelled());
    }
}

TEST(UsageFetcher, fetchAllGivesEveryAccountAnOutcomeWhenNoThreadCanStart) {
    Fixture f;
    const auto batch = accounts(3);
    std::vector<FetchOutcome> outcomes;
    {
        // The inner block limits how long threads are refused, so the checks after it run under
        // normal conditions.
        const test::ThreadsRefused refused;
        try {
            // A probe: if a thread starts despite the refusal, the situation cannot be produced on
            // this system and the test is skipped. The system_error is the outcome that lets the
            // test go on.
            std::thread([] {}).join();
            GTEST_SKIP() << "this system starts threads with any stack size";
        } catch (const std::system_error&) {
        }
        EXPECT_NO_THROW(outcomes =
                            f.fetcher.fetchAll(batch, false, RefreshReason::scheduled, 4, f.now, 30, std::nullopt));
    }
    // Each account still gets an entry in its own position, carrying an error and no snapshot. The
    // failure must not pass for a cancellation, since nobody asked to stop.
    ASSERT_EQ(outcomes.size(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].accountID, batch[i].id);
        EXPECT_FALSE(outcomes[i].snapshot);
        EXPECT_TRUE(outcomes[i].error);
        EXPECT_FALSE(outcomes[i].wasCancelled());
    }
    // No read began, so the errors above come from the failed thread start and not from the
    // missing key.
    EXPECT_TRUE(f.keychain->started().empty());
}

} // namespace
} // namespace tw
