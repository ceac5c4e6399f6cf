// The usage coordinator's refresh passes: which accounts are due, how failures, rate limits and
// cancellations change their state, alerts and their ledger, fetches that outlive their account,
// the window-bound refresh, and many callers at once.
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include "Concurrency/Task.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using namespace test::coordinator;
using test::InMemoryKeychain;
using test::KeychainOperation;
using test::Reply;

// --- Refresh -------------------------------------------------------------------------------------

// A refresh whose keyring did not answer gives the accounts still to come the same sentence without
// asking it again; the next refresh asks again.
TEST(UsageCoordinator, aRefreshWaitsOnAKeyringThatDoesNotAnswerOnlyOncePerPass) {
    Harness h;
    std::vector<AccountConfig> accounts;
    // Eight accounts are twice the four workers, so some are still waiting when the first read
    // reports silence. With four or fewer, each could have its own read under way and the shared
    // answer would go untested.
    for (int i = 0; i < 8; ++i) {
        accounts.push_back(h.add(ProviderID::poe, "Account " + std::to_string(i), "key-" + std::to_string(i)));
    }
    h.keychain->answerEverywhere(KeychainOperation::read, InMemoryKeychain::noAnswer);
    const std::string silence =
        KeychainError::unexpectedStatus(InMemoryKeychain::notAvailable, KeychainError::Reason::timedOut).what();

    h.coordinator->refreshDue(true, false, start);
    // The reads already under way when the first silence came (at most one per worker) wait; no
    // later account asks.
    const std::size_t firstPass = h.keychain->calls(KeychainOperation::read).size();
    // The exact number depends on how the threads are scheduled, so only the range is fixed: at
    // least one read must find the silence, and at most one per worker can have started before it
    // is known.
    EXPECT_GE(firstPass, 1u);
    EXPECT_LE(firstPass, 4u); // the coordinator's workers
    for (const AccountConfig& account : accounts) {
        EXPECT_EQ(h.state(account).errorMessage, silence) << account.label;
    }
    EXPECT_EQ(h.requests(), 0u);

    // Sixty seconds later is the earliest a forced pass takes the same accounts again. The
    // recorded calls are not cleared in between, so a total above the first pass means the keyring
    // was asked anew.
    h.coordinator->refreshDue(true, false, start.addingTimeInterval(60));
    EXPECT_GT(h.keychain->calls(KeychainOperation::read).size(), firstPass);
}

TEST(UsageCoordinator, firstRefreshPicksEveryEnabledAccountAndOnlyThose) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key-alpha");
    const auto beta = h.add(ProviderID::poe, "Beta", "key-beta");
    // The last argument adds the account disabled. It stays out of both the due labels and the "of
    // 2 enabled" total in the log.
    const auto off = h.add(ProviderID::poe, "Off", "key-off", false);
    h.http->always(usageURL, used(10));

    // Before the first fetch an account has a state but no snapshot, no attempt stamp and a
    // projection with nothing collected, which is what makes it due at once without force.
    for (const AccountState& s : h.coordinator->states(start)) {
        SCOPED_TRACE(s.account.label);
        EXPECT_FALSE(s.snapshot);
        EXPECT_EQ(s.projection, Projection::collecting(0));
        EXPECT_EQ(s.consecutiveFailures, 0);
        EXPECT_FALSE(s.lastAttemptAt);
    }

    EXPECT_TRUE(h.coordinator->refreshDue(false, false, start).empty());
    ASSERT_EQ(h.requests(), 2u);
    std::vector<std::string> keys;
    for (const auto& request : h.http->requests()) {
        keys.push_back(request.header("Authorization").value_or(""));
    }
    // Accounts are fetched by several workers, so the order of the requests is not fixed; sorting
    // makes the comparison independent of it.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Bearer key-alpha", "Bearer key-beta"}));
    EXPECT_TRUE(h.logger->contains("due Alpha, Beta of 2 enabled"));
    for (const auto& account : {alpha, beta}) {
        const AccountState s = h.state(account);
        ASSERT_TRUE(s.snapshot);
        EXPECT_EQ(s.snapshot->used, 10);
        EXPECT_EQ(s.lastAttemptAt, start);
    }
    EXPECT_FALSE(h.state(off).snapshot);

    // Nothing is due a second later: the line is still written, with no labels.
    h.coordinator->refreshDue(false, false, start.addingTimeInterval(1));
    EXPECT_EQ(h.requests(), 2u);
    // The two spaces are intended: the list of labels between "due" and "of" is empty.
    EXPECT_TRUE(h.logger->contains("due  of 2 enabled"));

    // A single refresh fetches a disabled account too, and tags its requests.
    h.coordinator->refresh(off.id, false, RefreshReason::account, start.addingTimeInterval(2));
    EXPECT_EQ(h.requests(), 3u);
    EXPECT_TRUE(h.state(off).snapshot);
    const auto records = h.networkLog->records(Date::distantPast());
    ASSERT_EQ(records.size(), 3u);
    // Records come back oldest first, so the last one belongs to the single refresh and the first
    // to the scheduled pass.
    EXPECT_EQ(records.back().reason, RefreshReason::account);
    EXPECT_EQ(records.back().accountID, off.id);
    EXPECT_EQ(records.front().reason, RefreshReason::scheduled);
}

TEST(UsageCoordinator, forcedRefreshWaitsSixtySecondsAndNeverBreaksACooldown) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key");
    h.http->always(usageURL, used(10));
    const auto at = [](double seconds) { return start.addingTimeInterval(seconds); };

    h.coordinator->refreshDue(true, false, at(0));
    // One second short of the minute, so even a forced pass skips the account and the count stays
    // at one.
    h.coordinator->refreshDue(true, false, at(59));
    EXPECT_EQ(h.requests(), 1u);

    // A queued reply is served before the standing one set with always, so only the next request
    // gets the 429. It arrives at(60) with 120 seconds to wait, which puts the end of the cooldown
    // at(180).
    h.http->enqueueFor(usageURL, Reply::status(429, "slow down", {{"Retry-After", "120"}}));
    h.coordinator->refreshDue(true, false, at(60));
    EXPECT_EQ(h.requests(), 2u);
    EXPECT_EQ(h.coordinator->nextRefreshDelay(at(60)), 120);

    // Cooling down until at(180): neither a forced pass nor a single refresh reaches the provider.
    h.coordinator->refreshDue(true, false, at(179));
    EXPECT_TRUE(h.coordinator->refresh(alpha.id, false, RefreshReason::account, at(179)).empty());
    EXPECT_EQ(h.requests(), 2u);
    EXPECT_TRUE(h.logger->contains("Alpha skipped: rate limited until 2025-06-02 09:03:00 +0000"));
    // Skips leave the stamp alone.
    EXPECT_EQ(h.state(alpha).lastAttemptAt, at(60));

    // The end of the cooldown is inclusive: at exactly 180 seconds the account may be fetched
    // again, and the standing reply then clears the failure left by the 429.
    h.coordinator->refreshDue(true, false, at(180));
    EXPECT_EQ(h.requests(), 3u);
    const AccountState s = h.state(alpha);
    EXPECT_EQ(s.consecutiveFailures, 0);
    EXPECT_FALSE(s.errorMessage);
}

TEST(UsageCoordinator, rateLimitCooldownFollowsTheRetryTimeOrTheAccountInterval) {
    // Each row is one 429 reply and what follows from it: whether a refresh one second later is
    // held back, and the range for the next delay at the time of the failure.
    struct Row {
        const char* name;
        ProviderID provider;
        std::map<std::string, std::string> headers;
        bool blocksNextRefresh;
        double minDelay, maxDelay;
    };
    // With "Retry-After: 0" the wait is over at once, so the next refresh goes through and only
    // the loop's general range of 30 to 1800 seconds applies. Without the header the account's own
    // interval blocks instead; 345 is 300 times 1.15, the top of the jitter.
    const Row rows[] = {
        {"retry time two minutes ahead", ProviderID::poe, {{"Retry-After", "120"}}, true, 120, 120},
        {"retry time already passed", ProviderID::poe, {{"Retry-After", "0"}}, false, 30, 1800},
        // The account interval after one failure: 300 s times the jitter, at least 300.
        {"no retry time, 300 s provider", ProviderID::openrouter, {}, true, 300, 345},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        const auto account = h.add(row.provider, "Acct", "key");
        h.http->enqueueFor(usageURL, Reply::status(429, "", row.headers));
        h.http->always(usageURL, used(1));
        h.coordinator->refresh(account.id, false, RefreshReason::account, start);

        const AccountState s = h.state(account);
        EXPECT_EQ(s.consecutiveFailures, 1);
        // A rate limit passes by itself, so it counts as a failure without marking the account for
        // the user, unlike a rejected key.
        EXPECT_FALSE(s.needsUserAction);
        ASSERT_TRUE(s.errorMessage);
        EXPECT_NE(s.errorMessage->find("is rate limiting us"), std::string::npos);
        const double delay = h.coordinator->nextRefreshDelay(start);
        EXPECT_GE(delay, row.minDelay);
        EXPECT_LE(delay, row.maxDelay);

        // The queued 429 is used up, so a request made now would succeed. The request count alone
        // shows whether the account was held back: one if it was, two if not.
        h.coordinator->refresh(account.id, false, RefreshReason::account, start.addingTimeInterval(1));
        EXPECT_EQ(h.requests(), row.blocksNextRefresh ? 1u : 2u);
    }
}

TEST(UsageCoordinator, rejectedKeyNeedsActionAndWaitsSixHoursUnlessForced) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key");
    // The replies are used in this order by the passes that really fetch: 401 at(0), 401 at(1860),
    // 500 at(1920), then success at(1980). The pass at(1800) sends nothing and so takes none.
    h.http->enqueueFor(usageURL, Reply::status(401));
    h.http->enqueueFor(usageURL, Reply::status(401));
    h.http->enqueueFor(usageURL, Reply::status(500, "boom"));
    h.http->always(usageURL, used(10));
    const auto at = [](double seconds) { return start.addingTimeInterval(seconds); };

    h.coordinator->refreshDue(false, false, at(0));
    AccountState s = h.state(alpha);
    EXPECT_TRUE(s.needsUserAction);
    EXPECT_EQ(s.consecutiveFailures, 1);
    EXPECT_EQ(s.errorMessage, "Poe rejected this key. It may have been revoked or pasted incompletely.");
    EXPECT_TRUE(h.logger->contains("Alpha failed: Poe rejected this key."));

    // Scheduled passes leave it parked (21600 s); the loop still wakes within 1800 s.
    h.coordinator->refreshDue(false, false, at(1800));
    EXPECT_EQ(h.requests(), 1u);
    // Of the 21600 seconds, 19800 are left, but the delay is capped at 1800 so that the loop keeps
    // waking for other work.
    EXPECT_EQ(h.coordinator->nextRefreshDelay(at(1800)), 1800);

    // A forced pass retries once the minute has passed; other errors keep the mark and count on.
    h.coordinator->refreshDue(true, false, at(1860));
    h.coordinator->refreshDue(true, false, at(1920));
    s = h.state(alpha);
    EXPECT_EQ(h.requests(), 3u);
    EXPECT_TRUE(s.needsUserAction);
    EXPECT_EQ(s.consecutiveFailures, 3);
    EXPECT_EQ(s.errorMessage, "Poe returned HTTP 500: boom");

    // One success clears every trace of the failures.
    h.coordinator->refreshDue(true, false, at(1980));
    s = h.state(alpha);
    EXPECT_FALSE(s.needsUserAction);
    EXPECT_EQ(s.consecutiveFailures, 0);
    EXPECT_FALSE(s.errorMessage);
    ASSERT_TRUE(s.snapshot);
}

TEST(UsageCoordinator, cancelledFetchChangesOnlyTheStamp) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key");
    // One success and one failure first, so the account has a snapshot, an error and a count of
    // one. A cancelled fetch that touched any of these would show in the comparison below.
    h.http->enqueueFor(usageURL, used(10));
    h.http->enqueueFor(usageURL, Reply::status(500));
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start);
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start.addingTimeInterval(60));
    const AccountState before = h.state(alpha);
    const std::size_t lines = h.logger->count();

    std::stop_source stop;
    // The stop is requested before the refresh starts, so the scope is already cancelled on entry
    // and the outcome does not depend on timing.
    stop.request_stop();
    const Date later = start.addingTimeInterval(120);
    const auto alerts = withCancellationScope(
        stop.get_token(), [&] { return h.coordinator->refresh(alpha.id, false, RefreshReason::account, later); });

    EXPECT_TRUE(alerts.empty());
    AccountState after = h.state(alpha);
    EXPECT_EQ(after.lastAttemptAt, later);
    // Putting the old stamp back lets one comparison of the whole state cover the other fields, so
    // an unexpected change in any of them fails the test.
    after.lastAttemptAt = before.lastAttemptAt;
    EXPECT_EQ(after, before);
    EXPECT_EQ(h.logger->count(), lines);
}

TEST(UsageCoordinator, failuresOutsideTheStrategiesAreStoredWithoutNeedsAction) {
    Harness h;
    const auto approval = h.add(ProviderID::poe, "Approval", "key");
    // The key cannot be read without approval, so the fetch fails before any request is made. The
    // message is the keychain error's own text, and the account is not marked as needing action.
    h.keychain->requireApproval(approval.keychainReference());
    const auto unknown = h.add(ProviderID::elevenlabs, "Unknown", "key");

    h.coordinator->refreshDue(false, false, start);
    EXPECT_EQ(h.requests(), 0u);
    const AccountState s = h.state(approval);
    EXPECT_FALSE(s.needsUserAction);
    EXPECT_EQ(s.consecutiveFailures, 1);
    EXPECT_EQ(s.errorMessage, std::string(KeychainError::ownershipRequired(approval.keychainReference()).what()));

    // The unknown provider is tried and fails, but never shows.
    EXPECT_FALSE(h.coordinator->state(unknown.id, start));
    EXPECT_EQ(h.coordinator->states(start).size(), 1u);
    EXPECT_TRUE(h.logger->contains("Unknown failed: elevenlabs: this build has no implementation for that provider"));
}

// --- Alerts and the ledger -----------------------------------------------------------------------

TEST(UsageCoordinator, alertsFireOncePerCycleAndTheLedgerIsWrittenOnlyWhenOneFires) {
    Harness h;
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    // Ten days ahead is close enough for a domain to raise an alert. Both domains share the date,
    // so the first refresh should announce two.
    const Date expiry = start.addingTimeInterval(10 * 86400);
    h.providers.script->set(std::vector{domain("one.example", expiry), domain("two.example", expiry)});
    h.http->always(usageURL, used(0));

    const auto first = h.coordinator->refresh(registrar.id, false, RefreshReason::account, start);
    ASSERT_EQ(first.size(), 2u);
    // The file is read back from disk rather than asking the coordinator, which proves the save.
    // Entries are grouped by account ID and then by kind, here two under "domains".
    const AlertLedger saved = AlertLedger::load(h.ledgerPath);
    EXPECT_EQ(saved.fired.at(registrar.id.uuidString()).at("domains").size(), 2u);
    // Mode 0600 lets only the owner read and write the file.
    EXPECT_EQ(test::fileMode(h.ledgerPath), 0600u);

    EXPECT_TRUE(
        h.coordinator->refresh(registrar.id, false, RefreshReason::account, start.addingTimeInterval(60)).empty());

    // A new coordinator reads what fired, so a restart does not announce the domains again.
    h.coordinator = h.make(h.ledgerPath);
    EXPECT_TRUE(
        h.coordinator->refresh(registrar.id, false, RefreshReason::account, start.addingTimeInterval(120)).empty());

    // Pruning alone (a domain left the list) changes the ledger without writing the file.
    std::filesystem::remove(h.ledgerPath);
    h.providers.script->set(std::vector{domain("one.example", expiry)});
    EXPECT_TRUE(
        h.coordinator->refresh(registrar.id, false, RefreshReason::account, start.addingTimeInterval(180)).empty());
    EXPECT_FALSE(std::filesystem::exists(h.ledgerPath));
}

TEST(UsageCoordinator, ledgerIsSavedOncePerRefreshAndKeptInMemoryWhenTheWriteFails) {
    Harness h;
    // A folder where the file should be: every write of the ledger fails.
    const auto blocked = h.dir / "blocked";
    std::filesystem::create_directory(blocked);
    // The coordinator must be replaced before the account is added, because the account belongs to
    // the coordinator that is in place at that moment.
    h.coordinator = h.make(blocked);
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    const Date expiry = start.addingTimeInterval(10 * 86400);
    h.providers.script->set(std::vector{domain("one.example", expiry), domain("two.example", expiry)});
    h.http->always(usageURL, used(0));

    EXPECT_EQ(h.coordinator->refresh(registrar.id, false, RefreshReason::account, start).size(), 2u);
    // Two alerts fired but there is a single warning, so the ledger is written once per refresh
    // and not once per alert. The failed save does not hold the alerts back either.
    EXPECT_EQ(h.warnings("alerts"), 1u);
    EXPECT_TRUE(h.logger->contains("could not save the alert ledger: "));
    // Nothing reached the disk, so the silence here comes from the ledger in memory. Without it, a
    // failing disk would repeat the same alerts at each refresh.
    EXPECT_TRUE(
        h.coordinator->refresh(registrar.id, false, RefreshReason::account, start.addingTimeInterval(60)).empty());

    // Without a ledger file nothing is read or written.
    Harness bare;
    bare.coordinator = bare.make(std::nullopt);
    const auto other = bare.add(ProviderID::poe, "Registrar", "key");
    bare.providers.script->set(std::vector{domain("one.example", expiry)});
    bare.http->always(usageURL, used(0));
    EXPECT_EQ(bare.coordinator->refresh(other.id, false, RefreshReason::account, start).size(), 1u);
    // The alert above still fired, so doing without a file turns off only the saving.
    EXPECT_FALSE(std::filesystem::exists(bare.ledgerPath));
}

TEST(UsageCoordinator, fetchFinishingAfterItsAccountWasRemovedLeavesNothingBehind) {
    Harness h;
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    h.providers.script->set(std::vector{domain("one.example", start.addingTimeInterval(5 * 86400))});
    Gate gate;
    // The gate holds the reply until it is released, which fixes the order of events: the fetch
    // starts, the account is removed, and only then does the fetch finish.
    h.http->enqueueFor(usageURL, gate.reply(used(10)));

    // The list starts with a dummy entry, so finding it empty later proves that the refresh
    // returned and replaced it with an empty result.
    std::vector<PendingAlert> alerts{PendingAlert{}};
    std::thread refresh([&] { alerts = h.coordinator->refreshDue(false, false, start); });
    // Removing the account before the fetch has entered the gate could mean that no fetch was made
    // for it at all, and the late result would go untested.
    gate.waitUntilEntered();
    h.coordinator->removeAccount(registrar.id, *h.keychain);
    gate.release();
    // The join must come before alerts is read, as the other thread writes to it.
    refresh.join();

    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(h.history->load(registrar.id).empty());
    EXPECT_FALSE(std::filesystem::exists(h.dir / "history" / (registrar.id.lowercaseString() + ".jsonl")));
    EXPECT_FALSE(std::filesystem::exists(h.ledgerPath));
    // A result for a removed account is an expected case, so it is dropped without a warning.
    EXPECT_EQ(h.warnings("refresh"), 0u);
}

// --- Window-bound refresh ------------------------------------------------------------------------

TEST(UsageCoordinator, windowChangeUsesCacheYoungerThanFiveMinutesElseRefreshes) {
    // The age of the cached month result decides the outcome. The limit is exclusive: at 299
    // seconds the cache is used, at 300 a new fetch is made.
    struct Row {
        const char* name;
        double age;
        bool fetches;
    };
    const Row rows[] = {{"cached 299 s ago", 299, false}, {"cached 300 s ago", 300, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        const auto ranged = h.add(ProviderID::runway, "Ranged", "key");
        // Not window-bound: a window change never fetches it.
        h.add(ProviderID::poe, "Plain", "key");
        // The two values tell the sources apart: 7 is given only to the first fetch, under the
        // month, and later fetches get 30. Seeing 7 at the end means the cached month result was
        // shown; 30 means a new request.
        h.http->enqueueFor(usageURL, used(7));
        h.http->always(usageURL, used(30));
        // One fetch under the 30-day window, then one under the week.
        h.coordinator->refresh(ranged.id, false, RefreshReason::account, start);
        // Nothing is cached for the week yet, so this change fetches at once inside updateConfig,
        // bringing the count to two.
        h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); });
        ASSERT_EQ(h.requests(), 2u);
        EXPECT_EQ(h.state(ranged).snapshot->used, 30);

        // updateConfig takes no time argument, so the age of the cache is set by moving the
        // harness clock instead.
        h.clock.advance(row.age);
        const auto update =
            h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::month(); });
        EXPECT_EQ(update.config.display.spendWindow, SpendWindow::month());
        EXPECT_EQ(h.requests(), row.fetches ? 3u : 2u);
        const AccountState s = h.state(ranged);
        ASSERT_TRUE(s.snapshot);
        EXPECT_EQ(s.snapshot->used, row.fetches ? 30 : 7);
        if (row.fetches) {
            EXPECT_EQ(h.networkLog->records(Date::distantPast()).back().reason, RefreshReason::window);
        }
    }
}

TEST(UsageCoordinator, windowChangeLeavesDisabledAndCoolingAccountsAsTheyWere) {
    Harness h;
    h.add(ProviderID::runway, "Off", "key", false);
    const auto cooling = h.add(ProviderID::runway, "Cooling", "key");
    // The first refresh stores 7 and the second meets a 429 with a wait of 600 seconds, leaving a
    // cooling account that still has a snapshot.
    h.http->enqueueFor(usageURL, used(7));
    h.http->enqueueFor(usageURL, Reply::status(429, "", {{"Retry-After", "600"}}));
    h.http->always(usageURL, used(30));
    h.coordinator->refresh(cooling.id, false, RefreshReason::account, start);
    h.coordinator->refresh(cooling.id, false, RefreshReason::account, start);

    // The week has no cached result, so the account would normally be fetched here. The cooldown
    // wins, and the old snapshot stays rather than being emptied.
    h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); });
    EXPECT_EQ(h.requests(), 2u);
    const AccountState s = h.state(cooling);
    ASSERT_TRUE(s.snapshot);
    EXPECT_EQ(s.snapshot->used, 7);
    EXPECT_TRUE(h.logger->contains("Cooling skipped: rate limited until "));
}

TEST(UsageCoordinator, windowRefreshHandsBackTheAlertsItRaised) {
    Harness h;
    const auto ranged = h.add(ProviderID::runway, "Ranged", "key");
    h.http->always(usageURL, used(85));
    // The refresh interval is no part of the spend window, so this edit must save without
    // fetching, even though the account has no data yet.
    const auto unchanged = h.coordinator->updateConfig([](AppConfig& c) { c.display.refreshInterval = 900; });
    EXPECT_TRUE(unchanged.alerts.empty());
    EXPECT_EQ(h.requests(), 0u);

    // This is the account's first fetch. Its 85 is past the 80 threshold, so the alert is raised
    // inside updateConfig, and the caller learns of it only through the returned update.
    const auto update = h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); });
    ASSERT_EQ(update.alerts.size(), 1u);
    EXPECT_EQ(update.alerts.front().accountID, ranged.id);
    EXPECT_EQ(update.alerts.front().key, "used-80");
}

// --- Concurrency ---------------------------------------------------------------------------------

TEST(UsageCoordinator, refreshesEditsAndRemovalsFromManyThreadsKeepTheStateConsistent) {
    Harness h;
    // At 85 an account crosses its threshold on the first successful fetch, so passes that race on
    // the same account would announce it twice if the ledger were not guarded.
    h.http->always(usageURL, used(85));
    std::vector<AccountConfig> accounts;
    for (int i = 0; i < 6; ++i) {
        accounts.push_back(h.add(ProviderID::poe, "A" + NumberText::integer(i), "key"));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> alerts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30 && !stop; ++i) {
                // Passes of one thread are 61 seconds apart, just over the forced minimum, so they
                // keep finding accounts due. The threads are offset by one second each: pass 2 of
                // thread 1 runs at 123 seconds.
                const Date now = start.addingTimeInterval(61.0 * i + t);
                alerts += static_cast<int>(h.coordinator->refreshDue(true, false, now).size());
                h.coordinator->states(now);
                h.coordinator->nextRefreshDelay(now);
            }
        });
    }
    threads.emplace_back([&] {
        // The index wraps round the six original accounts, so this loop also refreshes and edits
        // accounts that the next thread may already have removed; such calls must do no harm. The
        // accounts vector is only read once the threads run.
        for (int i = 0; i < 20; ++i) {
            const auto& account = accounts[static_cast<std::size_t>(i) % accounts.size()];
            h.coordinator->refresh(account.id, false, RefreshReason::account, start.addingTimeInterval(i));
            h.coordinator->updateAccount([&](AccountConfig& a) { a.label += "."; }, account.id);
            h.coordinator->updateSecret(account.id, "key", false, *h.keychain);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 3; ++i) {
            // Only the first three are removed, and each removal is followed by one addition, so
            // the total is back at six when the thread ends.
            h.coordinator->removeAccount(accounts[static_cast<std::size_t>(i)].id, *h.keychain);
            h.coordinator->addAccount(ProviderID::poe, "New", "key", std::nullopt, *h.keychain);
        }
    });
    for (auto& thread : threads) {
        thread.join();
    }

    // Every account announced its threshold at most once in the whole run, and the removed ones
    // left no history behind, whatever their fetches were doing at the time.
    EXPECT_EQ(h.coordinator->config().accounts.size(), 6u);
    // Nine is the six original accounts plus the three added, with one alert each. It can be
    // fewer, because alerts returned to the single refreshes in the other thread are not counted
    // here.
    EXPECT_LE(alerts.load(), 9);
    for (int i = 0; i < 3; ++i) {
        const UUID& id = accounts[static_cast<std::size_t>(i)].id;
        EXPECT_FALSE(std::filesystem::exists(h.dir / "history" / (id.lowercaseString() + ".jsonl")));
    }
    for (const AccountState& s : h.coordinator->states(start.addingTimeInterval(3600))) {
        // The replies were all successes, so a failure count above zero would mean that an edit or
        // removal in mid-fetch was recorded as a failed fetch.
        EXPECT_EQ(s.consecutiveFailures, 0);
    }
}

} // namespace
} // namespace tw
