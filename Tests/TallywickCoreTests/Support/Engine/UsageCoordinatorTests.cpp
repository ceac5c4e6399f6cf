/*
 * Runs a UsageCoordinator against scripted HTTP replies, an in-memory keychain and files in a
 * temporary directory, with the clock pinned to one instant. Each test builds a harness, adds
 * accounts straight to the configuration and keychain, queues replies, then calls the coordinator
 * and checks its states, returned alerts, request counts, network records and files. Most calls
 * take an explicit time, so waits of minutes or hours are tested without sleeping. The test
 * providers share one scripted strategy, whose reply body is the used amount and whose bearer
 * header shows which key was sent. Saves are made to fail through injected file faults, and a gate
 * holds a request or a key read open while another thread acts.
 */
#include "Concurrency/Task.hpp"
#include "Config/ConfigBackup.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/FileManager.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/URL.hpp"
#include "History/HistoryStore.hpp"
#include "Providers/ClosureStrategy.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"
#include "Support/Engine/UsageCoordinator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::InMemoryKeychain;
using test::KeychainOperation;
using test::Reply;

// The zero point of all test times. The harness pins the clock here and tests pass offsets from
// it, so literal times in expected messages must agree: 180 seconds after this start is 09:03:00.
const Date start = test::dateAt("2025-06-02T09:00:00Z");
constexpr const char* usageURL = "https://api.example.com/usage";

// What the test providers' one strategy reads: a key from the context, one GET whose body is the used
// amount of a pool of 100, and whatever the test adds to the snapshot.
struct Script {
    // Guards the values below, because a strategy may read them on a refreshing thread while the
    // test thread replaces them.
    std::mutex mutex;
    std::optional<Date> resetsAt;
    std::optional<std::vector<DomainRecord>> domains;

    // Replaces the whole list, and passing nullopt clears it. The change shows up in the next
    // fetch, not in snapshots already taken.
    void set(std::optional<std::vector<DomainRecord>> list) {
        const std::lock_guard lock(mutex);
        domains = std::move(list);
    }
};

// Builds a provider with exactly one strategy. The closure holds the script by shared pointer, so
// a later call to set reaches descriptors that were built earlier, and the script lives as long as
// a strategy can read it.
ProviderDescriptor testDescriptor(ProviderID id, std::string name, CredentialKind kind,
                                  const std::shared_ptr<Script>& script) {
    ProviderDescriptor descriptor;
    descriptor.id = id;
    descriptor.displayName = name;
    descriptor.unit = UsageUnit::credits;
    descriptor.credentialKind = std::move(kind);
    descriptor.allowedHosts = {"api.example.com"};
    descriptor.strategies = {std::make_shared<ClosureStrategy>(
        std::string(rawValue(id)) + ".usage", "Usage", std::nullopt, [id, name, script](const FetchContext& c) {
            // A missing key ends the fetch here, before a request is counted. The key goes into
            // the header unchanged, which is how tests tell which account or which typed value was
            // used.
            const std::string key = c.requireSecret(ProviderError::missingCredentials(name, "Paste a key."));
            const HTTPResponse response =
                c.send(ProviderHTTP::get(*URL::make(usageURL), {{"Authorization", "Bearer " + key}}, 15));
            // Every status other than 200 becomes a provider error. The scripted 401, 429 and 500
            // replies enter the coordinator's failure handling through this throw, and the
            // context's time is passed along with the response.
            if (response.statusCode != 200) {
                throw ProviderHTTP::mapStatus(name, response, c.now);
            }
            UsageSnapshot snapshot;
            snapshot.accountID = c.accountID;
            snapshot.providerID = id;
            // A body that does not parse as a number counts as 0 used. A body of 85 gives used 85,
            // limit 100 and remaining 15.
            snapshot.used = NumberText::parseDouble(response.bodyText()).value_or(0);
            snapshot.limit = 100;
            snapshot.remaining = 100 - snapshot.used;
            snapshot.fetchedAt = c.now;
            snapshot.sourceLabel = std::string(rawValue(id)) + ".usage";
            // Locked only after the reply has arrived, so a request held open by a test does not
            // also keep the script locked.
            const std::lock_guard lock(script->mutex);
            snapshot.resetsAt = script->resetsAt;
            snapshot.domains = script->domains;
            return snapshot;
        })};
    return descriptor;
}

// Only the label differs between the test fields; the rest is filler that the scenarios do not
// look at.
CredentialField field(std::string label) {
    return CredentialField{std::move(label), "", "", std::nullopt, false, {}};
}

// The providers the scenarios use, standing in for the manifest's entries while they live.
struct TestProviders {
    // Must stay the first member: the descriptors below are initialised in declaration order and
    // each copies this pointer into its strategy.
    std::shared_ptr<Script> script = std::make_shared<Script>();
    ProviderDescriptor keyed = testDescriptor(ProviderID::poe, "Poe", CredentialKind::apiKey(field("API key")), script);
    // The provider with a long minimum interval. Its 300 seconds set the cool-down when a 429
    // reply names no retry time.
    ProviderDescriptor slow = [this] {
        auto d = testDescriptor(ProviderID::openrouter, "OpenRouter", CredentialKind::apiKey(field("API key")), script);
        d.minimumRefreshInterval = 300;
        return d;
    }();
    // The provider with two keys, used wherever a test needs a second keychain item.
    ProviderDescriptor pair = testDescriptor(ProviderID::replicate, "Replicate",
                                             CredentialKind::apiKeyPair(field("Key"), field("Secret"), true), script);
    // Takes its host from the account override called host. For such a provider the second value
    // given to addAccount is a setting and not a secret.
    ProviderDescriptor hosted = [this] {
        auto d = testDescriptor(ProviderID::fal, "Fal", CredentialKind::apiKey(field("API key")), script);
        d.hostFromOverrideKey = "host";
        return d;
    }();
    // Reports usage for the chosen spend window, so changing that window makes its snapshot out of
    // date and can trigger a fetch.
    ProviderDescriptor ranged = [this] {
        auto d = testDescriptor(ProviderID::runway, "Runway", CredentialKind::apiKey(field("API key")), script);
        d.reportsWindowAsRange = true;
        return d;
    }();
    // Needs no key at all, which lets the backup and ownership tests include an account that has
    // nothing in the keychain.
    ProviderDescriptor local =
        testDescriptor(ProviderID::claudeCode, "Claude Code", CredentialKind::localProbe("local files"), script);

    // The overrides hold the addresses of the descriptors above. They are declared after them so
    // that they are destroyed first, and for the same reason this struct must not be copied or
    // moved while it is in use.
    detail::ScopedDescriptorOverride keyedScope{ProviderID::poe, &keyed};
    detail::ScopedDescriptorOverride slowScope{ProviderID::openrouter, &slow};
    detail::ScopedDescriptorOverride pairScope{ProviderID::replicate, &pair};
    detail::ScopedDescriptorOverride hostedScope{ProviderID::fal, &hosted};
    detail::ScopedDescriptorOverride rangedScope{ProviderID::runway, &ranged};
    detail::ScopedDescriptorOverride localScope{ProviderID::claudeCode, &local};
    // A provider this build does not know.
    detail::ScopedDescriptorOverride hiddenScope{ProviderID::elevenlabs, nullptr};
};

// Everything one scenario needs. Members are initialised in declaration order and the coordinator
// comes last, because make uses the stores, the keychain, the HTTP script and the ledger path.
// Moving a member below its first use would hand the coordinator an uninitialised value.
struct Harness {
    test::TempDirectory dir;
    // Covers code that reads the clock itself instead of taking a time argument, such as
    // updateConfig and the creation date set by addAccount.
    Clock::ScopedOverride clock{start};
    TestProviders providers;
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();
    std::shared_ptr<NetworkLog> networkLog = std::make_shared<NetworkLog>(dir / "network.jsonl");
    std::shared_ptr<ConfigStore> configStore = std::make_shared<ConfigStore>(dir / "config.json", logger);
    std::shared_ptr<HistoryStore> history = std::make_shared<HistoryStore>(dir / "history", logger);
    std::filesystem::path ledgerPath = dir / "alert-ledger.json";
    std::unique_ptr<UsageCoordinator> coordinator = make(ledgerPath);

    // Builds a coordinator over the same stores and keychain as the previous one. Replacing the
    // coordinator therefore acts like a restart: what was saved stays and what was only in memory
    // is gone. Passing nullopt runs it without a ledger file.
    std::unique_ptr<UsageCoordinator> make(std::optional<std::filesystem::path> ledger) {
        UsageFetcher fetcher(keychain, http, logger, Environment{}, networkLog);
        return std::make_unique<UsageCoordinator>(configStore, history, std::move(fetcher), logger, std::move(ledger));
    }

    // Bypasses the coordinator's own addAccount, so the setup makes no coordinator call and its
    // stored key is not recorded as a keychain write. The returned record is a copy: after a later
    // edit it still has the old label and the old item name, which several tests use to look up
    // the original item.
    AccountConfig add(ProviderID provider, std::string label, std::optional<std::string> secret, bool enabled = true) {
        AccountConfig account;
        account.providerID = provider;
        account.label = std::move(label);
        account.enabled = enabled;
        account.createdAt = start;
        configStore->mutate([&](AppConfig& config) { config.accounts.push_back(account); });
        // Passing nullopt creates no keychain item, for accounts that need no key or are meant to
        // lack one.
        if (secret) {
            keychain->store(account.keychainReference(), *secret);
        }
        return account;
    }

    // Records a test failure when the coordinator does not show the account, but hands back a
    // default state so that the remaining checks still run.
    AccountState state(const AccountConfig& account, Date now = start) {
        auto found = coordinator->state(account.id, now);
        EXPECT_TRUE(found.has_value()) << account.label;
        return found ? *found : AccountState{};
    }

    std::size_t requests() const { return http->requestCount(); }

    // Counts only warnings in one category, so information lines of the same category do not
    // disturb the expected number.
    std::size_t warnings(std::string_view category) const {
        std::size_t n = 0;
        for (const auto& line : logger->lines(category)) {
            n += line.level == LogLevel::warning ? 1 : 0;
        }
        return n;
    }
};

// A successful reply whose body is the amount itself, in the form the strategy parses back:
// used(10) ends up as a snapshot with 10 used.
Reply used(double amount) {
    return Reply::status(200, NumberText::shortest(amount));
}

// Auto-renewal is off, so the domain really would lapse on the given date. The alert tests count
// on one alert for each such domain.
DomainRecord domain(std::string name, Date expires) {
    DomainRecord record;
    record.name = std::move(name);
    record.expiresAt = expires;
    record.autoRenew = false;
    return record;
}

// --- Refresh -------------------------------------------------------------------------------------

TEST(UsageCoordinator, firstRefreshPicksEveryEnabledAccountAndOnlyThose) {
    // Follows three accounts, one of them disabled, through a first pass, a pass that comes too
    // early and a single refresh.
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key-alpha");
    const auto beta = h.add(ProviderID::poe, "Beta", "key-beta");
    const auto off = h.add(ProviderID::poe, "Off", "key-off", false);
    h.http->always(usageURL, used(10));

    // Before the first attempt an account already has a state: no snapshot, no failures, no
    // attempt time and a projection that has collected nothing.
    for (const AccountState& s : h.coordinator->states(start)) {
        SCOPED_TRACE(s.account.label);
        EXPECT_FALSE(s.snapshot);
        EXPECT_EQ(s.projection, Projection::collecting(0));
        EXPECT_EQ(s.consecutiveFailures, 0);
        EXPECT_FALSE(s.lastAttemptAt);
    }

    EXPECT_TRUE(h.coordinator->refreshDue(false, false, start).empty());
    // Three accounts exist but only two requests go out, as the scheduled pass leaves the disabled
    // one alone.
    ASSERT_EQ(h.requests(), 2u);
    std::vector<std::string> keys;
    for (const auto& request : h.http->requests()) {
        keys.push_back(request.header("Authorization").value_or(""));
    }
    // Sorted because the check is about which keys were sent, not about the order in which the
    // accounts were fetched.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Bearer key-alpha", "Bearer key-beta"}));
    // The total in the line counts enabled accounts only, so it is 2 and not 3.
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
    // The two spaces are intended: the empty label list sits between them.
    EXPECT_TRUE(h.logger->contains("due  of 2 enabled"));

    // A single refresh fetches a disabled account too, and tags its requests.
    h.coordinator->refresh(off.id, false, RefreshReason::account, start.addingTimeInterval(2));
    EXPECT_EQ(h.requests(), 3u);
    EXPECT_TRUE(h.state(off).snapshot);
    // Asking from the distant past returns the whole log. It is oldest first, so the front is the
    // scheduled pass and the back is the single refresh just made.
    const auto records = h.networkLog->records(Date::distantPast());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.back().reason, RefreshReason::account);
    EXPECT_EQ(records.back().accountID, off.id);
    EXPECT_EQ(records.front().reason, RefreshReason::scheduled);
}

// Checks both edges of the two waits: a forced pass is refused at 59 seconds and allowed at 60,
// and a cool-down holds at 179 seconds and is over at 180.
TEST(UsageCoordinator, forcedRefreshWaitsSixtySecondsAndNeverBreaksACooldown) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key");
    h.http->always(usageURL, used(10));
    const auto at = [](double seconds) { return start.addingTimeInterval(seconds); };

    h.coordinator->refreshDue(true, false, at(0));
    // One second short of the minute, so the count stays at the single request made at zero.
    h.coordinator->refreshDue(true, false, at(59));
    EXPECT_EQ(h.requests(), 1u);

    // A queued reply is used before the standing one, so only the next request sees this 429. That
    // request goes out at 60 and the retry time is 120 seconds later, which puts the end of the
    // cool-down at 180.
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

    // The cool-down ends exactly at its retry time. This fetch gets the standing reply, and the
    // success also clears the failure count and the message.
    h.coordinator->refreshDue(true, false, at(180));
    EXPECT_EQ(h.requests(), 3u);
    const AccountState s = h.state(alpha);
    EXPECT_EQ(s.consecutiveFailures, 0);
    EXPECT_FALSE(s.errorMessage);
}

// Each row sends one 429 and then looks at two effects: how long the loop would sleep, and whether
// a refresh one second later still reaches the provider.
TEST(UsageCoordinator, rateLimitCooldownFollowsTheRetryTimeOrTheAccountInterval) {
    struct Row {
        const char* name;
        ProviderID provider;
        std::map<std::string, std::string> headers;
        bool blocksNextRefresh;
        // A range, because the delay includes jitter. For the 300 second provider the upper bound
        // allows 15 percent on top: 300 times 1.15 is 345.
        double minDelay, maxDelay;
    };
    const Row rows[] = {
        {"retry time two minutes ahead", ProviderID::poe, {{"Retry-After", "120"}}, true, 120, 120},
        {"retry time already passed", ProviderID::poe, {{"Retry-After", "0"}}, false, 30, 1800},
        // The account interval after one failure: 300 s times the jitter, at least 300.
        {"no retry time, 300 s provider", ProviderID::openrouter, {}, true, 300, 345},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new harness for each row, so that request counts, cool-downs and queued replies do not
        // carry over.
        Harness h;
        const auto account = h.add(row.provider, "Acct", "key");
        h.http->enqueueFor(usageURL, Reply::status(429, "", row.headers));
        // Answers the second refresh, if one gets through. The 429 queued above is used up by the
        // first.
        h.http->always(usageURL, used(1));
        h.coordinator->refresh(account.id, false, RefreshReason::account, start);

        const AccountState s = h.state(account);
        EXPECT_EQ(s.consecutiveFailures, 1);
        // Being rate limited passes by itself, so it counts as a failure but does not ask the user
        // to do anything.
        EXPECT_FALSE(s.needsUserAction);
        ASSERT_TRUE(s.errorMessage);
        EXPECT_NE(s.errorMessage->find("is rate limiting us"), std::string::npos);
        const double delay = h.coordinator->nextRefreshDelay(start);
        EXPECT_GE(delay, row.minDelay);
        EXPECT_LE(delay, row.maxDelay);

        h.coordinator->refresh(account.id, false, RefreshReason::account, start.addingTimeInterval(1));
        // With a cool-down the count stays at 1. With a retry time of 0 seconds nothing holds the
        // account back, so the second refresh makes it 2.
        EXPECT_EQ(h.requests(), row.blocksNextRefresh ? 1u : 2u);
    }
}

// Walks one account through 401, 401, 500 and success, watching the needs-action mark, the failure
// count and the message at each step.
TEST(UsageCoordinator, rejectedKeyNeedsActionAndWaitsSixHoursUnlessForced) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key");
    // The queue is used in order, one reply for each request that really goes out. Passes that
    // skip the account use none, so the checks below depend on exactly which passes fetch.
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
    // Of the 21600 seconds, 19800 are still left at this point, but the delay is capped at 1800.
    EXPECT_EQ(h.coordinator->nextRefreshDelay(at(1800)), 1800);

    // A forced pass retries once the minute has passed; other errors keep the mark and count on.
    h.coordinator->refreshDue(true, false, at(1860));
    h.coordinator->refreshDue(true, false, at(1920));
    s = h.state(alpha);
    EXPECT_EQ(h.requests(), 3u);
    // A server error says nothing about the key, so the mark set by the earlier 401 has to survive
    // it, while the message shows the latest error.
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

// A cancelled fetch is neither a success nor a failure: it moves the attempt time and leaves
// everything else alone.
TEST(UsageCoordinator, cancelledFetchChangesOnlyTheStamp) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "key");
    // One success followed by one failure gives the account a snapshot, a failure count of 1 and a
    // message, so there is something in each place that a cancelled fetch could wrongly change.
    h.http->enqueueFor(usageURL, used(10));
    h.http->enqueueFor(usageURL, Reply::status(500));
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start);
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start.addingTimeInterval(60));
    const AccountState before = h.state(alpha);
    const std::size_t lines = h.logger->count();

    std::stop_source stop;
    // Requested before the refresh starts, so the fetch finds itself cancelled without depending
    // on thread timing.
    stop.request_stop();
    const Date later = start.addingTimeInterval(120);
    const auto alerts = withCancellationScope(
        stop.get_token(), [&] { return h.coordinator->refresh(alpha.id, false, RefreshReason::account, later); });

    EXPECT_TRUE(alerts.empty());
    AccountState after = h.state(alpha);
    EXPECT_EQ(after.lastAttemptAt, later);
    // The one allowed difference is evened out, and then the whole states are compared. A field
    // added to the state later is covered by this check without further work.
    after.lastAttemptAt = before.lastAttemptAt;
    EXPECT_EQ(after, before);
    // Cancellation is not reported in the log either.
    EXPECT_EQ(h.logger->count(), lines);
}

// Covers errors raised before a strategy runs: one from the keychain and one for a provider that
// has no descriptor.
TEST(UsageCoordinator, failuresOutsideTheStrategiesAreStoredWithoutNeedsAction) {
    Harness h;
    const auto approval = h.add(ProviderID::poe, "Approval", "key");
    // Reading this item without interaction now fails with an ownership error, which is why no
    // request is sent for the account.
    h.keychain->requireApproval(approval.keychainReference());
    // The harness registers this provider with no descriptor, so the account can be stored in the
    // configuration but not fetched.
    const auto unknown = h.add(ProviderID::elevenlabs, "Unknown", "key");

    h.coordinator->refreshDue(false, false, start);
    EXPECT_EQ(h.requests(), 0u);
    const AccountState s = h.state(approval);
    EXPECT_FALSE(s.needsUserAction);
    EXPECT_EQ(s.consecutiveFailures, 1);
    // The stored message is the keychain error's own text, including the name of the item.
    EXPECT_EQ(s.errorMessage, std::string(KeychainError::ownershipRequired(approval.keychainReference()).what()));

    // The unknown provider is tried and fails, but never shows.
    EXPECT_FALSE(h.coordinator->state(unknown.id, start));
    EXPECT_EQ(h.coordinator->states(start).size(), 1u);
    EXPECT_TRUE(h.logger->contains("Unknown failed: elevenlabs: this build has no implementation for that provider"));
}

// --- Alerts and the ledger -----------------------------------------------------------------------

TEST(UsageCoordinator, alertsFireOncePerCycleAndTheLedgerIsWrittenOnlyWhenOneFires) {
    // Runs one account through four refreshes: alerts raised, repeated, repeated after a restart,
    // and pruned.
    Harness h;
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    // Ten days ahead is close enough for a domain to raise an alert. Usage stays at 0, so no usage
    // alert mixes in.
    const Date expiry = start.addingTimeInterval(10 * 86400);
    h.providers.script->set(std::vector{domain("one.example", expiry), domain("two.example", expiry)});
    h.http->always(usageURL, used(0));

    const auto first = h.coordinator->refresh(registrar.id, false, RefreshReason::account, start);
    ASSERT_EQ(first.size(), 2u);
    const AlertLedger saved = AlertLedger::load(h.ledgerPath);
    // The ledger is keyed by account id, then by group, and the domains group holds one entry for
    // each announced domain.
    EXPECT_EQ(saved.fired.at(registrar.id.uuidString()).at("domains").size(), 2u);
    // The file may be read and written by its owner only.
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

// A ledger that cannot be written must not cost the user an alert, nor cause the same alert to be
// repeated while the program runs.
TEST(UsageCoordinator, ledgerIsSavedOncePerRefreshAndKeptInMemoryWhenTheWriteFails) {
    Harness h;
    // A folder where the file should be: every write of the ledger fails.
    const auto blocked = h.dir / "blocked";
    std::filesystem::create_directory(blocked);
    // The coordinator is replaced before the account is refreshed, so every ledger write in this
    // part goes to the folder.
    h.coordinator = h.make(blocked);
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    const Date expiry = start.addingTimeInterval(10 * 86400);
    h.providers.script->set(std::vector{domain("one.example", expiry), domain("two.example", expiry)});
    h.http->always(usageURL, used(0));

    // Both alerts are handed back although saving failed. The single warning that follows shows
    // that the ledger is written once for the refresh and not once for each alert.
    EXPECT_EQ(h.coordinator->refresh(registrar.id, false, RefreshReason::account, start).size(), 2u);
    EXPECT_EQ(h.warnings("alerts"), 1u);
    EXPECT_TRUE(h.logger->contains("could not save the alert ledger: "));
    // Only the ledger in memory can hold these alerts back, as nothing reached the disk.
    EXPECT_TRUE(
        h.coordinator->refresh(registrar.id, false, RefreshReason::account, start.addingTimeInterval(60)).empty());

    // Without a ledger file nothing is read or written.
    Harness bare;
    bare.coordinator = bare.make(std::nullopt);
    const auto other = bare.add(ProviderID::poe, "Registrar", "key");
    bare.providers.script->set(std::vector{domain("one.example", expiry)});
    bare.http->always(usageURL, used(0));
    EXPECT_EQ(bare.coordinator->refresh(other.id, false, RefreshReason::account, start).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(bare.ledgerPath));
}

// A reply that holds its request until the test lets it go.
struct Gate {
    // Guards both flags. Since they stay set, it does not matter whether the waiting thread or the
    // signalling thread arrives first.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    // Wraps another reply. The requesting thread reports that it has arrived, then blocks until
    // release, and only then produces the wrapped answer. The handler keeps a pointer to this
    // gate, so the gate must outlive the request.
    Reply reply(Reply answer) {
        return Reply::handler([this, answer](const HTTPRequest& request) {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            // Waiting gives up the mutex, which is what allows the test thread to enter
            // waitUntilEntered and release. The condition also covers spurious wake-ups.
            changed.wait(lock, [&] { return released; });
            return answer.answer(request);
        });
    }
    // Returns once a request is known to be in flight, so the test can act at that moment instead
    // of guessing with a sleep.
    void waitUntilEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    // Opens the gate for good: a request arriving later passes straight through.
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Removes an account while its request is held open, then lets the reply arrive. The late result
// must not bring back the history file or the ledger entry, nor raise an alert.
TEST(UsageCoordinator, fetchFinishingAfterItsAccountWasRemovedLeavesNothingBehind) {
    Harness h;
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    // Expires in five days, so this fetch would have raised an alert and saved the ledger had the
    // account still been there.
    h.providers.script->set(std::vector{domain("one.example", start.addingTimeInterval(5 * 86400))});
    Gate gate;
    h.http->enqueueFor(usageURL, gate.reply(used(10)));

    // Starts with one dummy entry, so an empty list at the end shows that the refresh returned and
    // replaced it.
    std::vector<PendingAlert> alerts{PendingAlert{}};
    std::thread refresh([&] { alerts = h.coordinator->refreshDue(false, false, start); });
    gate.waitUntilEntered();
    // Runs to its end while the fetch is still held. If removal waited for running fetches, the
    // test would hang here, because the gate is opened only afterwards.
    h.coordinator->removeAccount(registrar.id, *h.keychain);
    gate.release();
    // Joining comes before reading alerts, which the other thread writes.
    refresh.join();

    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(h.history->load(registrar.id).empty());
    EXPECT_FALSE(std::filesystem::exists(h.dir / "history" / (registrar.id.lowercaseString() + ".jsonl")));
    EXPECT_FALSE(std::filesystem::exists(h.ledgerPath));
    // Dropping the result of a removed account is normal and is not logged as a warning.
    EXPECT_EQ(h.warnings("refresh"), 0u);
}

// --- Administration ------------------------------------------------------------------------------

TEST(UsageCoordinator, addAccountStoresKeysThenTheRecord) {
    // Each row gives the two typed values and says where they should end up: as keychain items, as
    // an override, or nowhere.
    struct Row {
        const char* name;
        ProviderID provider;
        std::optional<std::string> secret, second;
        // Whether an item should exist under the account's primary and secondary names after the
        // call.
        bool primaryItem, secondaryItem;
        std::map<std::string, std::string> overrides;
    };
    const Row rows[] = {
        {"key and second key", ProviderID::replicate, "k-1", "s-1", true, true, {}},
        {"host-override provider keeps the host as a setting",
         ProviderID::fal,
         "k-1",
         "shop.example.com",
         true,
         false,
         {{"host", "shop.example.com"}}},
        {"unknown provider stores the second value as a key", ProviderID::elevenlabs, "k-1", "s-1", true, true, {}},
        {"empty and absent values store nothing", ProviderID::poe, "", std::nullopt, false, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        const AccountConfig added =
            h.coordinator->addAccount(row.provider, " Label ", row.secret, row.second, *h.keychain);
        // The label is kept exactly as typed, with its spaces.
        EXPECT_EQ(added.label, " Label ");
        EXPECT_TRUE(added.enabled && added.alertsEnabled && added.countsInTotals);
        EXPECT_EQ(added.createdAt, start);
        EXPECT_FALSE(added.keychainReferenceOverride);
        EXPECT_EQ(added.overrides, row.overrides);
        // The new record goes to the end of the list, and the returned copy equals the saved one.
        EXPECT_EQ(h.coordinator->config().accounts.back(), added);
        // An empty string must not create an item, otherwise the account would seem to have a key.
        EXPECT_EQ(h.keychain->stored(added.keychainReference()).has_value(), row.primaryItem);
        EXPECT_EQ(h.keychain->stored(added.secondaryKeychainReference()).has_value(), row.secondaryItem);
    }
}

// Adding an account takes up to three steps: primary key, second key, configuration. Each row
// breaks a different one, and the earlier steps must be taken back.
TEST(UsageCoordinator, addAccountUndoesItsKeysWhenALaterStepFails) {
    struct Row {
        const char* name;
        // Runs after the row's harness has been built, so the failure affects the call under test
        // and not the setup.
        std::function<void(Harness&)> arm;
        std::optional<std::string> second;
    };
    // Lives outside the rows so that one of them can switch the fault on and the loop can switch
    // it off again.
    std::optional<detail::FileFaults::ScopedFailure> fault;
    const Row rows[] = {
        {"primary write fails",
         [](Harness& h) { h.keychain->answerEverywhere(KeychainOperation::write, InMemoryKeychain::notAvailable); },
         "s-1"},
        // A second value that is not UTF-8 cannot be stored.
        {"secondary write fails", [](Harness&) {}, std::string("\xff\xfe")},
        {"configuration save fails", [&](Harness&) { fault.emplace(detail::FileFaults::Stage::rename); }, "s-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        row.arm(h);
        EXPECT_ANY_THROW(h.coordinator->addAccount(ProviderID::replicate, "Acct", "k-1", row.second, *h.keychain));
        // Ends the injected failure before the next row, whose own saves must work. For the other
        // rows there is nothing to reset.
        fault.reset();
        // In the second and third rows the primary key had already been written, so an empty
        // keychain shows that it was removed again.
        EXPECT_TRUE(h.keychain->items().empty());
        EXPECT_TRUE(h.coordinator->config().accounts.empty());
    }
}

// A new key wipes the account's failures and its attempt time. The last good snapshot and any rate
// limit stay, because neither depends on the old key being wrong.
TEST(UsageCoordinator, updateSecretMakesTheAccountDueButKeepsItsSnapshotAndCooldown) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "old");
    h.http->enqueueFor(usageURL, used(10));
    h.http->enqueueFor(usageURL, Reply::status(401));
    h.http->always(usageURL, used(20));
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start);
    // Gets the 401. A single refresh does not wait for the 60 seconds that a forced pass needs, so
    // one second later is enough.
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start.addingTimeInterval(1));

    h.coordinator->updateSecret(alpha.id, "new", false, *h.keychain);
    EXPECT_EQ(h.keychain->stored(alpha.keychainReference()), "new");
    AccountState s = h.state(alpha);
    EXPECT_FALSE(s.errorMessage);
    EXPECT_FALSE(s.needsUserAction);
    EXPECT_EQ(s.consecutiveFailures, 0);
    // The cleared attempt time is what makes the account due again.
    EXPECT_FALSE(s.lastAttemptAt);
    ASSERT_TRUE(s.snapshot);
    EXPECT_EQ(s.snapshot->used, 10);
    // Without the update this scheduled pass would skip the account, as the 401 had parked it for
    // six hours. The header below proves that the new key was read.
    h.coordinator->refreshDue(false, false, start.addingTimeInterval(2));
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer new");

    // A failing write changes nothing; an unknown id makes no keychain call.
    h.keychain->answer(KeychainOperation::write, alpha.secondaryKeychainReference(), InMemoryKeychain::notAvailable);
    EXPECT_THROW(h.coordinator->updateSecret(alpha.id, "x", true, *h.keychain), KeychainError);
    // Clears the record of earlier calls, so that the check sees only what the unknown id caused.
    h.keychain->clearCalls();
    h.coordinator->updateSecret(UUID(), "x", false, *h.keychain);
    EXPECT_TRUE(h.keychain->calls().empty());

    // A rate-limit cool-down survives a new key.
    h.http->enqueueFor(usageURL, Reply::status(429, "", {{"Retry-After", "600"}}));
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start.addingTimeInterval(3));
    h.coordinator->updateSecret(alpha.id, "newer", false, *h.keychain);
    const std::size_t sent = h.requests();
    // Well past the one-minute wait, but the 429 at 3 seconds lasts until 603, so even a forced
    // pass with a new key sends nothing.
    h.coordinator->refreshDue(true, false, start.addingTimeInterval(100));
    EXPECT_EQ(h.requests(), sent);
}

// Removal saves the configuration first and deletes keys afterwards. An item is deleted only when
// no remaining account refers to it.
TEST(UsageCoordinator, removeAccountSavesFirstAndSparesItemsOthersStillName) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "a-key");
    const auto beta = h.add(ProviderID::poe, "Beta", "b-key");
    h.keychain->store(alpha.secondaryKeychainReference(), "a-second");
    // Gamma shares Beta's items by name.
    h.coordinator->updateAccount([&](AccountConfig& a) { a.keychainReferenceOverride = beta.keychainReference(); },
                                 h.add(ProviderID::poe, "Gamma", std::nullopt).id);
    h.http->always(usageURL, used(10));
    h.coordinator->refreshDue(false, false, start);
    // Makes sure that the history file exists at this point; otherwise its absence after the
    // removal would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(h.dir / "history" / (alpha.id.lowercaseString() + ".jsonl")));

    // A failing save keeps the account working: its keys are still there.
    {
        // The fault lasts only for this block. If keys were deleted before the save, the account
        // would remain in the configuration without its key.
        detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
        EXPECT_ANY_THROW(h.coordinator->removeAccount(alpha.id, *h.keychain));
    }
    EXPECT_EQ(h.keychain->stored(alpha.keychainReference()), "a-key");
    EXPECT_TRUE(h.state(alpha).snapshot);

    h.coordinator->removeAccount(alpha.id, *h.keychain);
    EXPECT_FALSE(h.coordinator->config().account(alpha.id));
    EXPECT_FALSE(h.keychain->stored(alpha.keychainReference()));
    // The second item goes too, although this provider uses only one key.
    EXPECT_FALSE(h.keychain->stored(alpha.secondaryKeychainReference()));
    EXPECT_FALSE(std::filesystem::exists(h.dir / "history" / (alpha.id.lowercaseString() + ".jsonl")));

    // Beta's record goes, but Gamma still names the item, so the key has to stay.
    h.coordinator->removeAccount(beta.id, *h.keychain);
    EXPECT_EQ(h.keychain->stored(beta.keychainReference()), "b-key");

    // Unknown ids do nothing at all.
    h.keychain->clearCalls();
    h.coordinator->removeAccount(UUID(), *h.keychain);
    EXPECT_TRUE(h.keychain->calls().empty());
}

// Removing an account does not write the ledger, so the entry stays in the file until something
// else saves it.
TEST(UsageCoordinator, removeAccountDropsTheLedgerEntryInMemoryUntilTheNextSave) {
    Harness h;
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    h.providers.script->set(std::vector{domain("one.example", start.addingTimeInterval(5 * 86400))});
    h.http->always(usageURL, used(0));
    // Raises the domain alert, which writes the account's entry to the file.
    h.coordinator->refresh(registrar.id, false, RefreshReason::account, start);
    h.coordinator->removeAccount(registrar.id, *h.keychain);
    EXPECT_TRUE(AlertLedger::load(h.ledgerPath).fired.contains(registrar.id.uuidString()));

    // The reset saves the ledger even though no alert fired, and the entry that was already
    // dropped from memory disappears from the file.
    h.coordinator->resetEverything(*h.keychain);
    EXPECT_FALSE(AlertLedger::load(h.ledgerPath).fired.contains(registrar.id.uuidString()));
}

TEST(UsageCoordinator, resetRemovesEveryAccountAndStopsAtTheFirstFailure) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "a");
    const auto beta = h.add(ProviderID::poe, "Beta", "b");
    // Moves two settings away from their defaults, so the later comparison with a default
    // configuration also shows that a reset clears settings and not only accounts.
    h.coordinator->updateConfig([](AppConfig& c) {
        c.display.refreshInterval = 900;
        c.launchAtLogin = true;
    });

    {
        detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
        EXPECT_ANY_THROW(h.coordinator->resetEverything(*h.keychain));
    }
    // The first save failed, so the reset stopped there: both accounts are still listed and
    // Alpha's key has not been touched.
    EXPECT_EQ(h.coordinator->config().accounts.size(), 2u);
    EXPECT_TRUE(h.keychain->stored(alpha.keychainReference()));

    h.coordinator->resetEverything(*h.keychain);
    EXPECT_EQ(h.coordinator->config(), AppConfig{});
    EXPECT_TRUE(h.keychain->items().empty());
    // No refresh ran in this test, so the file can only come from the reset.
    EXPECT_TRUE(std::filesystem::exists(h.ledgerPath));
    (void)beta;
}

// Both calls edit the configuration and save it. When the save fails they throw and the
// configuration keeps its earlier values.
TEST(UsageCoordinator, updateAccountAndUpdateConfigSaveOrThrow) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "a");
    h.coordinator->updateAccount([](AccountConfig& a) { a.label = "Renamed"; }, alpha.id);
    // An unknown id changes no account and is not an error, which matters when an edit arrives
    // after its account was removed.
    h.coordinator->updateAccount([](AccountConfig& a) { a.label = "Nobody"; }, UUID());
    EXPECT_EQ(h.coordinator->config().accounts.front().label, "Renamed");

    detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
    EXPECT_ANY_THROW(h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); }));
    // The month is the setting from before the failed edit, so readers do not see a value that was
    // not saved.
    EXPECT_EQ(h.coordinator->config().display.spendWindow, SpendWindow::month());
    EXPECT_EQ(h.requests(), 0u);
}

TEST(UsageCoordinator, moveAccountsByIdRefusesStaleIds) {
    Harness h;
    const auto a = h.add(ProviderID::poe, "A", std::nullopt);
    const auto b = h.add(ProviderID::poe, "B", std::nullopt);
    const auto c = h.add(ProviderID::poe, "C", std::nullopt);
    const auto d = h.add(ProviderID::poe, "D", std::nullopt);
    // Joins the one-letter labels in list order, so that a whole ordering can be compared as one
    // short string.
    const auto labels = [&] {
        std::string text;
        for (const auto& account : h.coordinator->config().accounts) {
            text += account.label;
        }
        return text;
    };
    using P = UsageCoordinator::Placement;
    // The moved accounts keep their order from the list, not the order in which they are named.
    // Taking A and D out of ABCD leaves BC, and putting them before C gives BADC.
    EXPECT_TRUE(h.coordinator->moveAccounts({d.id, a.id}, c.id, P::before));
    EXPECT_EQ(labels(), "BADC");
    // Taking B out of BADC leaves ADC, and placing it after C gives ADCB.
    EXPECT_TRUE(h.coordinator->moveAccounts({b.id}, c.id, P::after));
    EXPECT_EQ(labels(), "ADCB");

    const UUID gone = UUID();
    // Three refusals follow: an unknown account to move, an unknown target, and a target that is
    // itself being moved. Each returns false and leaves the order as it was.
    EXPECT_FALSE(h.coordinator->moveAccounts({gone}, a.id, P::before));
    EXPECT_FALSE(h.coordinator->moveAccounts({a.id}, gone, P::after));
    EXPECT_FALSE(h.coordinator->moveAccounts({a.id, b.id}, a.id, P::after));
    EXPECT_EQ(labels(), "ADCB");
}

// --- Backup --------------------------------------------------------------------------------------

TEST(UsageCoordinator, exportSkipsAccountsWhoseKeysNeedApproval) {
    // Sets up four accounts: one plain, one whose key needs approval, one whose second key cannot
    // be read, and one that needs no key.
    Harness h;
    const auto plain = h.add(ProviderID::poe, "Plain", "p-key");
    const auto approval = h.add(ProviderID::poe, "Approval", "x-key");
    h.keychain->requireApproval(approval.keychainReference());
    const auto halfBroken = h.add(ProviderID::replicate, "Half", "h-key");
    // The first key of this account can be read, but a failure on the second skips the account's
    // secrets as a whole, so a backup does not carry half a pair.
    h.keychain->answer(KeychainOperation::read, halfBroken.secondaryKeychainReference(),
                       InMemoryKeychain::notAvailable);
    const auto local = h.add(ProviderID::claudeCode, "Local", std::nullopt);

    // Seven characters are refused as a passphrase, while the eight on the next line are accepted.
    EXPECT_THROW(h.coordinator->exportBackup("seven77", *h.keychain), ConfigBackup::BackupError);
    const auto exported = h.coordinator->exportBackup("eight888", *h.keychain);
    // The two skipped accounts are Approval and Half.
    EXPECT_EQ(exported.skipped, 2);
    for (const auto& call : h.keychain->calls(KeychainOperation::read)) {
        // An export must not bring up a keychain prompt, so every read is made with interaction
        // off.
        EXPECT_FALSE(call.allowInteraction);
    }

    const ConfigBackup::Contents contents = ConfigBackup::open(exported.data, "eight888");
    // Skipping concerns the keys only. The configuration in the backup still lists all four
    // accounts.
    EXPECT_EQ(contents.config, h.coordinator->config());
    EXPECT_EQ(contents.secrets.size(), 2u);
    EXPECT_EQ(contents.secrets.at(plain.id), (ConfigBackup::Secrets{"p-key", std::nullopt}));
    // An account without a key gets an empty entry instead of being counted as skipped.
    EXPECT_EQ(contents.secrets.at(local.id), (ConfigBackup::Secrets{}));
}

// Exporting reads the account list and then the keys one by one. This test starts a reset between
// those steps and expects the backup to show the accounts and keys as they were before it.
TEST(UsageCoordinator, exportTakesAccountsAndKeysAsOnePictureWhileAResetRuns) {
    // Holds the export in its first key read, through the gate, while a reset is started.
    class HeldKeychain final : public KeychainAPI {
    public:
        // Keeps references only, so the inner keychain and the gate must both outlive this object.
        HeldKeychain(const KeychainAPI& inner, Gate& gate)
            : inner_(inner)
            , gate_(gate) {}
        std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override {
            {
                std::unique_lock lock(gate_.mutex);
                // The flag also serves as a first-read marker: the first read sets it and waits,
                // while later reads find it set and go straight through.
                if (!gate_.entered) {
                    gate_.entered = true;
                    gate_.changed.notify_all();
                    gate_.changed.wait(lock, [&] { return gate_.released; });
                }
            }
            // The gate's lock is already released here, because the block above has ended.
            return inner_.read(reference, allowInteraction);
        }
        void write(std::string_view r, std::string_view s) const override { inner_.write(r, s); }
        bool reissue(std::string_view r) const override { return inner_.reissue(r); }
        void delete_(std::string_view r) const override { inner_.delete_(r); }
        std::optional<std::vector<uint8_t>> readForeign(std::string_view service,
                                                        const std::optional<std::string>& account,
                                                        bool allowInteraction) const override {
            return inner_.readForeign(service, account, allowInteraction);
        }

    private:
        const KeychainAPI& inner_;
        Gate& gate_;
    };

    Harness h;
    const auto one = h.add(ProviderID::poe, "One", "one-key");
    const auto two = h.add(ProviderID::poe, "Two", "two-key");
    Gate gate;
    // Only the export goes through the held keychain. The reset uses the plain one, so if it
    // waits, it waits for the coordinator and not for the gate.
    HeldKeychain held(*h.keychain, gate);
    UsageCoordinator::ExportedBackup exported;
    std::thread exporting([&] { exported = h.coordinator->exportBackup("passphrase", held); });
    gate.waitUntilEntered();
    // Started only after the export is known to be inside its first key read, so the account list
    // has been taken and no key has been returned yet.
    std::thread resetting([&] { h.coordinator->resetEverything(*h.keychain); });
    // A reset that did not wait would delete the keys in this time; one that waits cannot finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.release();
    exporting.join();
    resetting.join();

    const ConfigBackup::Contents contents = ConfigBackup::open(exported.data, "passphrase");
    EXPECT_EQ(exported.skipped, 0);
    ASSERT_EQ(contents.config.accounts.size(), 2u);
    EXPECT_EQ(contents.secrets.at(one.id).primary, "one-key");
    EXPECT_EQ(contents.secrets.at(two.id).primary, "two-key");
    // The reset was delayed but not lost: after both threads have ended, the accounts are gone.
    EXPECT_TRUE(h.coordinator->config().accounts.empty());
}

// Exports from one harness and imports into another that already has an account of its own, then
// imports the same file a second time.
TEST(UsageCoordinator, importAddsNewAccountsOnceWithTheirKeys) {
    Harness source;
    const auto one = source.add(ProviderID::replicate, "One", "one-key");
    source.keychain->store(one.secondaryKeychainReference(), "one-second");
    // Two carries an item name of its own, which the import honours.
    const UUID twoID = source.add(ProviderID::poe, "Two", std::nullopt).id;
    source.coordinator->updateAccount([](AccountConfig& a) { a.keychainReferenceOverride = "tallywick.own-item"; },
                                      twoID);
    source.keychain->store("tallywick.own-item", "two-key");
    // Read again from the configuration, because the record returned by add has no override and
    // would not equal the imported one.
    const AccountConfig two = *source.coordinator->config().account(twoID);
    // These settings differ from the defaults, so that the checks after the import can tell copied
    // values from untouched ones.
    source.coordinator->updateConfig([](AppConfig& c) {
        c.display.refreshInterval = 1200;
        c.alerts.wasteThreshold = 40;
        c.launchAtLogin = true;
    });
    const std::string backup = source.coordinator->exportBackup("passphrase", *source.keychain).data;

    Harness h;
    const auto mine = h.add(ProviderID::poe, "Mine", "mine-key");
    // A wrong passphrase throws before anything is changed, so the account count stays at 1.
    EXPECT_THROW(h.coordinator->importBackup(backup, "wrong-pass", *h.keychain), ConfigBackup::BackupError);
    EXPECT_EQ(h.coordinator->config().accounts.size(), 1u);

    // The result is the number of accounts added, not the total.
    EXPECT_EQ(h.coordinator->importBackup(backup, "passphrase", *h.keychain), 2);
    const AppConfig config = h.coordinator->config();
    ASSERT_EQ(config.accounts.size(), 3u);
    // Existing accounts keep their place, and imported ones follow in the order of the backup.
    EXPECT_EQ(config.accounts[0].id, mine.id);
    EXPECT_EQ(config.accounts[1], one);
    EXPECT_EQ(config.accounts[2], two);
    EXPECT_EQ(config.display.refreshInterval, 1200);
    EXPECT_EQ(config.alerts.wasteThreshold, 40);
    // Launching at login belongs to the receiving installation, so it is not taken over although
    // the backup has it switched on.
    EXPECT_FALSE(config.launchAtLogin);
    EXPECT_EQ(h.keychain->stored(one.secondaryKeychainReference()), "one-second");
    EXPECT_EQ(h.keychain->stored("tallywick.own-item"), "two-key");
    // The key went to the item named in the override and nowhere else. A second copy under the
    // default name would have no account referring to it.
    EXPECT_FALSE(h.keychain->stored(AccountConfig::keychainReference(two.id)));

    // The same file again adds nothing and writes no key.
    h.keychain->clearCalls();
    // Both ids are already present, so nothing is added, and no write may replace a key that could
    // have changed since.
    EXPECT_EQ(h.coordinator->importBackup(backup, "passphrase", *h.keychain), 0);
    EXPECT_TRUE(h.keychain->calls(KeychainOperation::write).empty());
    EXPECT_EQ(h.coordinator->config().accounts.size(), 3u);
}

// A backup is outside input, so its ids and item names are checked against each other and against
// the accounts already here.
TEST(UsageCoordinator, importRefusesDuplicateIdsAndItemNamesInUse) {
    Harness h;
    const auto mine = h.add(ProviderID::poe, "Mine", "mine-key");

    // A hand-made backup: one id twice, and an account claiming Mine's item name.
    ConfigBackup::Contents contents;
    AccountConfig twice;
    twice.providerID = ProviderID::poe;
    twice.label = "Twice";
    AccountConfig squatter;
    squatter.providerID = ProviderID::poe;
    squatter.label = "Squatter";
    squatter.keychainReferenceOverride = mine.keychainReference();
    // Three records but only two ids: the second copy of Twice has to be left out, so the import
    // reports 2.
    contents.config.accounts = {twice, twice, squatter};
    contents.secrets[twice.id] = {"twice-key", std::nullopt};
    contents.secrets[squatter.id] = {"stolen", std::nullopt};
    const std::string backup = ConfigBackup::seal(contents, "passphrase");

    EXPECT_EQ(h.coordinator->importBackup(backup, "passphrase", *h.keychain), 2);
    const AppConfig config = h.coordinator->config();
    ASSERT_EQ(config.accounts.size(), 3u);
    EXPECT_EQ(config.accounts[1].id, twice.id);
    EXPECT_EQ(config.accounts[2].id, squatter.id);
    // The override named an item that belongs to Mine, so it is dropped and the account falls back
    // to the name built from its own id.
    EXPECT_FALSE(config.accounts[2].keychainReferenceOverride);
    // Had the override been kept, the import would have overwritten this key with the one from the
    // backup.
    EXPECT_EQ(h.keychain->stored(mine.keychainReference()), "mine-key");
    EXPECT_EQ(h.keychain->stored(AccountConfig::keychainReference(squatter.id)), "stolen");

    // Removing the importer's account later must not take Mine's key with it.
    h.coordinator->removeAccount(squatter.id, *h.keychain);
    EXPECT_EQ(h.keychain->stored(mine.keychainReference()), "mine-key");
}

// Here keys are written before the configuration is saved, so a failing save has to take back the
// written keys and nothing else.
TEST(UsageCoordinator, importWhoseSaveFailsRemovesTheKeysItWrote) {
    Harness source;
    const auto one = source.add(ProviderID::poe, "One", "one-key");
    const std::string backup = source.coordinator->exportBackup("passphrase", *source.keychain).data;

    Harness h;
    // An item the import did not write, present to show that the clean-up is limited to the
    // import's own items.
    h.keychain->store("unrelated", "stays");
    {
        detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
        EXPECT_ANY_THROW(h.coordinator->importBackup(backup, "passphrase", *h.keychain));
    }
    EXPECT_EQ(h.keychain->items(), (std::map<std::string, std::string>{{"unrelated", "stays"}}));
    EXPECT_TRUE(h.coordinator->config().accounts.empty());

    // A key that cannot be written leaves its account out and the others in.
    h.keychain->answer(KeychainOperation::write, one.keychainReference(), InMemoryKeychain::notAvailable);
    // The backup holds just this one account, so leaving it out gives 0. Unlike a failed save, a
    // failed key write does not throw.
    EXPECT_EQ(h.coordinator->importBackup(backup, "passphrase", *h.keychain), 0);
}

// --- Tests, window-bound refresh -----------------------------------------------------------------

TEST(UsageCoordinator, connectionTestsStoreNothing) {
    // Makes one real refresh, then three kinds of connection test, and checks that the state,
    // configuration, keychain and history stay as the refresh left them.
    Harness h;
    const auto pair = h.add(ProviderID::replicate, "Pair", "stored-key");
    h.keychain->store(pair.secondaryKeychainReference(), "stored-second");
    h.http->always(usageURL, used(10));
    // The queued 5 is used up by the real refresh, so the stored snapshot differs from the 10 that
    // the successful tests receive.
    h.http->enqueueFor(usageURL, used(5));
    h.coordinator->refresh(pair.id, false, RefreshReason::account, start);
    const AccountState before = h.state(pair);
    const AppConfig config = h.coordinator->config();

    h.http->enqueueFor(usageURL, Reply::status(401));
    const auto failing = h.coordinator->probe(pair.id, "typed", std::nullopt, {{"region", "eu"}}, start);
    ASSERT_TRUE(failing);
    EXPECT_FALSE(failing->isSuccess());
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer typed");
    // A 401 in a real refresh would mark the account and raise its failure count, but a test
    // leaves the state untouched.
    EXPECT_EQ(h.state(pair), before);
    EXPECT_EQ(h.coordinator->config(), config);

    // Tests a provider before an account exists. There is no id, so its network record names no
    // account.
    const auto typed = h.coordinator->probe(h.providers.keyed, std::string("new-key"), std::nullopt, {}, start);
    EXPECT_TRUE(typed.isSuccess());
    const auto diagnosis = h.coordinator->diagnose(pair.id, true, start);
    ASSERT_TRUE(diagnosis);
    EXPECT_TRUE(diagnosis->isSuccess());
    EXPECT_EQ(h.state(pair), before);
    EXPECT_TRUE(h.keychain->calls(KeychainOperation::write).empty());
    // An unknown id gives an empty result instead of an error, for both kinds of test.
    EXPECT_FALSE(h.coordinator->probe(UUID(), std::nullopt, std::nullopt, {}, start));
    EXPECT_FALSE(h.coordinator->diagnose(UUID(), false, start));

    const auto records = h.networkLog->records(Date::distantPast());
    // The records follow the order of the calls: the refresh at 0, the account test at 1, the test
    // without an account at 2 and the diagnosis at 3.
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[1].reason, RefreshReason::probe);
    EXPECT_EQ(records[1].accountID, pair.id);
    EXPECT_EQ(records[2].reason, RefreshReason::probe);
    EXPECT_FALSE(records[2].accountID);
    EXPECT_EQ(records[3].reason, RefreshReason::scheduled);
    EXPECT_TRUE(std::filesystem::exists(h.dir / "history" / (pair.id.lowercaseString() + ".jsonl")));
    // The single entry comes from the real refresh.
    EXPECT_EQ(h.history->load(pair.id).size(), 1u);
}

// Checks where each value of a test comes from: a typed value wins, a missing one is read from the
// keychain, and reads prompt only where that is allowed.
TEST(UsageCoordinator, accountTestsMixTypedAndStoredValuesAndDiagnosisNeverPromptsWhenTold) {
    Harness h;
    h.http->always(usageURL, used(10));

    // Only the key typed: the stored second value is read, and the user may be asked for it.
    const auto pair = h.add(ProviderID::replicate, "Pair", "stored-key");
    h.keychain->store(pair.secondaryKeychainReference(), "stored-second");
    ASSERT_TRUE(h.coordinator->probe(pair.id, "typed", std::nullopt, {}, start));
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer typed");
    // Exactly one read, of the second item. The stored primary key is not fetched, since the typed
    // one replaces it and an extra read could cause a needless prompt.
    EXPECT_EQ(h.keychain->calls(KeychainOperation::read),
              (std::vector<test::KeychainCall>{{KeychainOperation::read, pair.secondaryKeychainReference(), true}}));

    // Edited overrides reach their host; the saved account keeps its own.
    const auto hosted = h.add(ProviderID::fal, "Hosted", "key");
    h.coordinator->updateAccount([](AccountConfig& a) { a.overrides["host"] = "old.example.com"; }, hosted.id);
    ASSERT_TRUE(h.coordinator->probe(hosted.id, std::nullopt, std::nullopt, {{"host", "new.example.com"}}, start));
    // The edited host is added to the provider's fixed list for this request only.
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
    // The key could not be read, so no strategy was tried and there is no attempt to report.
    EXPECT_TRUE(diagnosis->attempts.empty());
    EXPECT_EQ(h.requests(), sent);
    EXPECT_EQ(h.keychain->calls(KeychainOperation::read),
              (std::vector<test::KeychainCall>{{KeychainOperation::read, pair.keychainReference(), false}}));
}

// The snapshot taken under each window is kept. Going back to a window reuses its snapshot while
// it is younger than 300 seconds and fetches again from 300 on.
TEST(UsageCoordinator, windowChangeUsesCacheYoungerThanFiveMinutesElseRefreshes) {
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
        // The first fetch, under the month, stores 7 and every later one returns 30, so the value
        // alone tells a reused snapshot from a new fetch.
        h.http->enqueueFor(usageURL, used(7));
        h.http->always(usageURL, used(30));
        // One fetch under the 30-day window, then one under the week.
        h.coordinator->refresh(ranged.id, false, RefreshReason::account, start);
        // No snapshot exists for the week yet, so this change fetches, which makes two requests in
        // all.
        h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); });
        ASSERT_EQ(h.requests(), 2u);
        EXPECT_EQ(h.state(ranged).snapshot->used, 30);

        // updateConfig takes no time argument, so the age of the snapshot is set by moving the
        // pinned clock.
        h.clock.advance(row.age);
        const auto update =
            h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::month(); });
        EXPECT_EQ(update.config.display.spendWindow, SpendWindow::month());
        EXPECT_EQ(h.requests(), row.fetches ? 3u : 2u);
        const AccountState s = h.state(ranged);
        ASSERT_TRUE(s.snapshot);
        // At 299 seconds the 7 from the first month fetch comes back. At 300 a third request
        // replaces it with 30.
        EXPECT_EQ(s.snapshot->used, row.fetches ? 30 : 7);
        if (row.fetches) {
            EXPECT_EQ(h.networkLog->records(Date::distantPast()).back().reason, RefreshReason::window);
        }
    }
}

// A window change fetches only accounts that could be fetched anyway. It neither wakes a disabled
// account nor breaks a cool-down.
TEST(UsageCoordinator, windowChangeLeavesDisabledAndCoolingAccountsAsTheyWere) {
    Harness h;
    h.add(ProviderID::runway, "Off", "key", false);
    const auto cooling = h.add(ProviderID::runway, "Cooling", "key");
    h.http->enqueueFor(usageURL, used(7));
    h.http->enqueueFor(usageURL, Reply::status(429, "", {{"Retry-After", "600"}}));
    h.http->always(usageURL, used(30));
    h.coordinator->refresh(cooling.id, false, RefreshReason::account, start);
    // Receives the 429, so the account now has a snapshot of 7 and a cool-down of 600 seconds.
    h.coordinator->refresh(cooling.id, false, RefreshReason::account, start);

    h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); });
    EXPECT_EQ(h.requests(), 2u);
    const AccountState s = h.state(cooling);
    ASSERT_TRUE(s.snapshot);
    // The snapshot from the old window stays on show, as there is no newer one to replace it.
    EXPECT_EQ(s.snapshot->used, 7);
    EXPECT_TRUE(h.logger->contains("Cooling skipped: rate limited until "));
}

// A window change can fetch, and a fetch can raise alerts, so updateConfig returns them together
// with the configuration. A caller that ignores the result would lose them.
TEST(UsageCoordinator, windowRefreshHandsBackTheAlertsItRaised) {
    Harness h;
    const auto ranged = h.add(ProviderID::runway, "Ranged", "key");
    h.http->always(usageURL, used(85));
    // Changing a different setting fetches nothing, although the account has no snapshot yet.
    const auto unchanged = h.coordinator->updateConfig([](AppConfig& c) { c.display.refreshInterval = 900; });
    EXPECT_TRUE(unchanged.alerts.empty());
    EXPECT_EQ(h.requests(), 0u);

    const auto update = h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); });
    ASSERT_EQ(update.alerts.size(), 1u);
    EXPECT_EQ(update.alerts.front().accountID, ranged.id);
    // 85 of 100 is past the 80 percent threshold, and this is the first fetch, so exactly one
    // usage alert comes back.
    EXPECT_EQ(update.alerts.front().key, "used-80");
}

// --- Keychain ownership and hints ----------------------------------------------------------------

TEST(UsageCoordinator, ownershipSummaryNamesOnlyNonZeroCounts) {
    // The four numbers are, in order, moved, already silent, empty and failed. Those that are zero
    // are left out of the text, and all zeros give a phrase of their own.
    struct Row {
        UsageCoordinator::OwnershipResult result;
        const char* summary;
    };
    const Row rows[] = {
        {{0, 0, 0, 0}, "nothing to do"},
        {{2, 0, 0, 0}, "moved 2"},
        {{0, 3, 1, 0}, "3 already silent, 1 empty"},
        {{1, 2, 3, 4}, "moved 1, 2 already silent, 3 empty, 4 failed"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.result.summary(), row.summary);
    }
}

// A hint needs at least 12 characters: the 11 character key gives none, and one more letter gives
// its last four. Shorter keys would show too large a part of themselves.
TEST(UsageCoordinator, hintShowsTheLastFourCharactersOfLongKeysWithoutPrompting) {
    Harness h;
    const auto account = h.add(ProviderID::replicate, "Pair", "abcdefghijk");
    // Has several two-byte characters near its end. The last four characters take seven bytes
    // here, so cutting four bytes would split one of them.
    h.keychain->store(account.secondaryKeychainReference(), "secret-üñíçødé");
    EXPECT_FALSE(h.coordinator->storedSecretHint(account.id, false, *h.keychain));
    EXPECT_EQ(h.coordinator->storedSecretHint(account.id, true, *h.keychain), "çødé");
    h.keychain->store(account.keychainReference(), "abcdefghijkl");
    EXPECT_EQ(h.coordinator->storedSecretHint(account.id, false, *h.keychain), "ijkl");
    h.keychain->requireApproval(account.keychainReference());
    // A key that would need approval gives no hint, since asking the user just to show four
    // characters is not wanted.
    EXPECT_FALSE(h.coordinator->storedSecretHint(account.id, false, *h.keychain));
    EXPECT_FALSE(h.coordinator->storedSecretHint(UUID(), false, *h.keychain));
    for (const auto& call : h.keychain->calls(KeychainOperation::read)) {
        EXPECT_FALSE(call.allowInteraction);
    }
}

TEST(UsageCoordinator, ownershipPassCopiesKeysThatNeedApprovalAndCountsItems) {
    // Sets up one account for each outcome of the pass, which copies keys needing approval to new
    // items and points the account at them.
    Harness h;
    const auto owned = h.add(ProviderID::poe, "Owned", "owned-key");
    const auto old = h.add(ProviderID::replicate, "Old", "old-key");
    h.keychain->store(old.secondaryKeychainReference(), "old-second");
    h.keychain->requireApproval(old.keychainReference());
    h.keychain->requireApproval(old.secondaryKeychainReference());
    // Has a first key but no second, so its one real key is moved while the absent one is counted
    // as empty.
    const auto halfMissing = h.add(ProviderID::replicate, "HalfMissing", "hm-key");
    h.keychain->requireApproval(halfMissing.keychainReference());
    const auto refused = h.add(ProviderID::replicate, "Refused", "r-key");
    h.keychain->store(refused.secondaryKeychainReference(), "r-second");
    h.keychain->requireApproval(refused.keychainReference());
    // The second read is refused after the first key has been copied. The account must not end up
    // with half a pair, so that copy has to be undone.
    h.keychain->answer(KeychainOperation::read, refused.secondaryKeychainReference(), InMemoryKeychain::userCanceled);
    // Neither this account nor the unknown provider adds to the counts. The 7 items counted below
    // belong to the other four accounts.
    h.add(ProviderID::claudeCode, "Local", std::nullopt);
    h.add(ProviderID::elevenlabs, "Unknown", "u-key");

    const auto result = h.coordinator->takeOwnershipOfStoredKeys(*h.keychain);
    // moved: Old's pair and HalfMissing's key; already silent: Owned; empty: HalfMissing's second;
    // failed: Refused's refused item and its undone copy.
    EXPECT_EQ(result, (UsageCoordinator::OwnershipResult{3, 1, 1, 2}));

    const AppConfig config = h.coordinator->config();
    const auto moved = *config.account(old.id);
    // The override is what switches the account over. Both item names are derived from it, so the
    // pair moves together.
    ASSERT_TRUE(moved.keychainReferenceOverride);
    EXPECT_EQ(h.keychain->stored(moved.keychainReference()), "old-key");
    EXPECT_EQ(h.keychain->stored(moved.secondaryKeychainReference()), "old-second");
    EXPECT_EQ(h.keychain->stored(old.keychainReference()), "old-key"); // old items stay
    EXPECT_TRUE(config.account(halfMissing.id)->keychainReferenceOverride);
    // A refused account keeps its old item name, where both of its keys still are.
    EXPECT_FALSE(config.account(refused.id)->keychainReferenceOverride);
    EXPECT_FALSE(config.account(owned.id)->keychainReferenceOverride);
    EXPECT_TRUE(h.logger->contains("Old: keys moved to an item this build owns"));
    EXPECT_TRUE(h.logger->contains("take ownership " + refused.secondaryKeychainReference() + ": "));
    // Only the accounts' own and moved items exist: the undone copy is gone.
    std::size_t copies = 0;
    for (const auto& [name, value] : h.keychain->items()) {
        copies += value == "r-key" ? 1 : 0;
    }
    // One is the original item. A copy left behind would make it 2.
    EXPECT_EQ(copies, 1u);

    // A second pass finds Old silent now (HalfMissing is moved again: its second item never existed).
    const auto again = h.coordinator->takeOwnershipOfStoredKeys(*h.keychain);
    // Owned's key and Old's two keys.
    EXPECT_EQ(again.alreadyOwned, 3);
    EXPECT_EQ(again.moved, 1);
    EXPECT_EQ(again.missing, 1);
}

// The copy is written before the configuration that refers to it. If that save fails, the copy
// would belong to no account, so it is deleted and the key is counted as failed.
TEST(UsageCoordinator, ownershipPassUndoesCopiesWhenTheSaveFails) {
    Harness h;
    const auto old = h.add(ProviderID::poe, "Old", "old-key");
    h.keychain->requireApproval(old.keychainReference());
    detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
    EXPECT_EQ(h.coordinator->takeOwnershipOfStoredKeys(*h.keychain), (UsageCoordinator::OwnershipResult{0, 0, 0, 1}));
    // The one remaining item is the original, and the account still refers to it.
    EXPECT_EQ(h.keychain->items().size(), 1u);
    EXPECT_FALSE(h.coordinator->config().account(old.id)->keychainReferenceOverride);
}

// --- Concurrency ---------------------------------------------------------------------------------

TEST(UsageCoordinator, refreshesEditsAndRemovalsFromManyThreadsKeepTheStateConsistent) {
    // Three threads run forced passes while one edits and refreshes accounts and another removes
    // and adds them. The checks hold for any interleaving, so they use bounds where the exact
    // number depends on timing.
    Harness h;
    // 85 is past the 80 percent threshold, so each account has one alert to give on its first
    // successful fetch.
    h.http->always(usageURL, used(85));
    std::vector<AccountConfig> accounts;
    for (int i = 0; i < 6; ++i) {
        accounts.push_back(h.add(ProviderID::poe, "A" + NumberText::integer(i), "key"));
    }
    std::atomic<bool> stop{false};
    // Atomic because the three refreshing threads add to it at the same time.
    std::atomic<int> alerts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30 && !stop; ++i) {
                // Steps of 61 seconds are just over the one-minute wait, so a forced pass is not
                // refused merely for being too early. The thread number shifts each thread by a
                // second: step 2 of thread 1 runs at 123 seconds.
                const Date now = start.addingTimeInterval(61.0 * i + t);
                alerts += static_cast<int>(h.coordinator->refreshDue(true, false, now).size());
                h.coordinator->states(now);
                h.coordinator->nextRefreshDelay(now);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            // Goes round the six accounts, including those the other thread removes. By then their
            // ids may be unknown, in which case the calls do nothing.
            const auto& account = accounts[static_cast<std::size_t>(i) % accounts.size()];
            h.coordinator->refresh(account.id, false, RefreshReason::account, start.addingTimeInterval(i));
            h.coordinator->updateAccount([&](AccountConfig& a) { a.label += "."; }, account.id);
            h.coordinator->updateSecret(account.id, "key", false, *h.keychain);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 3; ++i) {
            // Each removal is followed by one new account, so the total returns to six.
            h.coordinator->removeAccount(accounts[static_cast<std::size_t>(i)].id, *h.keychain);
            h.coordinator->addAccount(ProviderID::poe, "New", "key", std::nullopt, *h.keychain);
        }
    });
    // All threads must have ended before the harness is checked or destroyed, since they use it by
    // reference.
    for (auto& thread : threads) {
        thread.join();
    }

    // Every account announced its threshold at most once in the whole run, and the removed ones
    // left no history behind, whatever their fetches were doing at the time.
    EXPECT_EQ(h.coordinator->config().accounts.size(), 6u);
    // Six original accounts and three added ones can give one alert each, so 9 is the most. Fewer
    // are counted when the editing thread's refresh raised one, because that result is not added
    // up.
    EXPECT_LE(alerts.load(), 9);
    for (int i = 0; i < 3; ++i) {
        const UUID& id = accounts[static_cast<std::size_t>(i)].id;
        // A fetch that was under way during the removal could have written the history file again
        // after it was deleted.
        EXPECT_FALSE(std::filesystem::exists(h.dir / "history" / (id.lowercaseString() + ".jsonl")));
    }
    // Later than every time used above: the last forced pass runs at 61 times 29 plus 2, which is
    // 1771 seconds.
    for (const AccountState& s : h.coordinator->states(start.addingTimeInterval(3600))) {
        EXPECT_EQ(s.consecutiveFailures, 0);
    }
}

} // namespace
} // namespace tw
