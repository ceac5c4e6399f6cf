// The usage coordinator's test bench: stand-in providers whose one strategy reads a key and one
// GET, a coordinator over real stores in a temporary folder with a scripted network and an
// in-memory keychain, and a gate that holds a request until the test lets it go.
#pragma once

#include "Config/ConfigStore.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/URL.hpp"
#include "History/HistoryStore.hpp"
#include "Providers/ClosureStrategy.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Engine/UsageCoordinator.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test::coordinator {

// The harness pins the clock to this moment, and it is also the creation date of added accounts
// and the default time for reading their state.
inline const Date start = test::dateAt("2025-06-02T09:00:00Z");
inline constexpr const char* usageURL = "https://api.example.com/usage";

// What the test providers' one strategy reads: a key from the context, one GET whose body is the used
// amount of a pool of 100, and whatever the test adds to the snapshot.
struct Script {
    // Guards the two values below, so that a test can change the list while a fetch runs on
    // another thread.
    std::mutex mutex;
    std::optional<Date> resetsAt;
    std::optional<std::vector<DomainRecord>> domains;

    // Replaces the whole list; passing nullopt goes back to a snapshot without domains.
    void set(std::optional<std::vector<DomainRecord>> list) {
        const std::lock_guard lock(mutex);
        domains = std::move(list);
    }
};

// The strategy copies id and name and shares ownership of the script, so it does not depend on the
// caller's variables. Changes made to the script later show up in the next snapshot.
inline ProviderDescriptor testDescriptor(ProviderID id, std::string name, CredentialKind kind,
                                         const std::shared_ptr<Script>& script) {
    ProviderDescriptor descriptor;
    descriptor.id = id;
    descriptor.displayName = name;
    descriptor.unit = UsageUnit::credits;
    descriptor.credentialKind = std::move(kind);
    descriptor.allowedHosts = {"api.example.com"};
    descriptor.strategies = {std::make_shared<ClosureStrategy>(
        std::string(rawValue(id)) + ".usage", "Usage", std::nullopt, [id, name, script](const FetchContext& c) {
            // The key is asked for before anything is sent, so a missing one ends the fetch
            // without adding to the request count.
            const std::string key = c.requireSecret(ProviderError::missingCredentials(name, "Paste a key."));
            const HTTPResponse response =
                c.send(ProviderHTTP::get(*URL::make(usageURL), {{"Authorization", "Bearer " + key}}, 15));
            // Any status other than 200 becomes an error, other successful ones included.
            if (response.statusCode != 200) {
                throw ProviderHTTP::mapStatus(name, response, c.now);
            }
            UsageSnapshot snapshot;
            snapshot.accountID = c.accountID;
            snapshot.providerID = id;
            // A body that is not a number counts as 0 used. A body of 37.5 gives 37.5 used and
            // 62.5 remaining; above 100 the remainder turns negative.
            snapshot.used = NumberText::parseDouble(response.bodyText()).value_or(0);
            snapshot.limit = 100;
            snapshot.remaining = 100 - snapshot.used;
            snapshot.fetchedAt = c.now;
            snapshot.sourceLabel = std::string(rawValue(id)) + ".usage";
            // The lock is taken after the reply has arrived. A request held by a gate therefore
            // does not block the script, and a list set meanwhile still reaches this snapshot.
            const std::lock_guard lock(script->mutex);
            snapshot.resetsAt = script->resetsAt;
            snapshot.domains = script->domains;
            return snapshot;
        })};
    return descriptor;
}

inline CredentialField field(std::string label) {
    return CredentialField{std::move(label), "", "", std::nullopt, false, {}};
}

// The providers the scenarios use, standing in for the manifest's entries while they live.
struct TestProviders {
    // Must stay the first member: the descriptors below are initialised in order and hand this
    // pointer to their strategies.
    std::shared_ptr<Script> script = std::make_shared<Script>();
    ProviderDescriptor keyed = testDescriptor(ProviderID::poe, "Poe", CredentialKind::apiKey(field("API key")), script);
    // The lambda runs during construction and reads script through this, which works because
    // script is already initialised.
    ProviderDescriptor slow = [this] {
        auto d = testDescriptor(ProviderID::openrouter, "OpenRouter", CredentialKind::apiKey(field("API key")), script);
        d.minimumRefreshInterval = 300;
        return d;
    }();
    // A key and an identifier that names the project: both needed, the second typed in the clear.
    ProviderDescriptor pair = [this] {
        CredentialField project = field("Project");
        project.isPublic = true;
        return testDescriptor(ProviderID::replicate, "Replicate",
                              CredentialKind::apiKeyPair(field("Key"), project, true), script);
    }();
    ProviderDescriptor hosted = [this] {
        auto d = testDescriptor(ProviderID::fal, "Fal", CredentialKind::apiKey(field("API key")), script);
        d.hostFromOverrideKey = "host";
        return d;
    }();
    ProviderDescriptor ranged = [this] {
        auto d = testDescriptor(ProviderID::runway, "Runway", CredentialKind::apiKey(field("API key")), script);
        d.reportsWindowAsRange = true;
        return d;
    }();
    ProviderDescriptor local =
        testDescriptor(ProviderID::claudeCode, "Claude Code", CredentialKind::localProbe("local files"), script);

    // The scopes hold pointers to the descriptors above. Being declared after them, they are
    // destroyed first, so no override outlives its descriptor. The pointers also tie them to this
    // object's address, so it should not be copied or moved.
    detail::ScopedDescriptorOverride keyedScope{ProviderID::poe, &keyed};
    detail::ScopedDescriptorOverride slowScope{ProviderID::openrouter, &slow};
    detail::ScopedDescriptorOverride pairScope{ProviderID::replicate, &pair};
    detail::ScopedDescriptorOverride hostedScope{ProviderID::fal, &hosted};
    detail::ScopedDescriptorOverride rangedScope{ProviderID::runway, &ranged};
    detail::ScopedDescriptorOverride localScope{ProviderID::claudeCode, &local};
    // A provider this build does not know.
    detail::ScopedDescriptorOverride hiddenScope{ProviderID::elevenlabs, nullptr};
};

// Member order matters here. The folder comes first because the stores take paths in it, and the
// clock and providers are in place before the coordinator is built. Destruction runs the other
// way, so the coordinator goes first and the folder last.
struct Harness {
    test::TempDirectory dir;
    Clock::ScopedOverride clock{start};
    TestProviders providers;
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();
    std::shared_ptr<NetworkLog> networkLog = std::make_shared<NetworkLog>(dir / "network.jsonl");
    std::shared_ptr<ConfigStore> configStore = std::make_shared<ConfigStore>(dir / "config.json", logger);
    std::shared_ptr<HistoryStore> history = std::make_shared<HistoryStore>(dir / "history", logger);
    std::filesystem::path ledgerPath = dir / "alert-ledger.json";
    // The initialiser calls a member function that uses the stores, keychain, network and logger,
    // so it has to come after them.
    std::unique_ptr<UsageCoordinator> coordinator = make(ledgerPath);

    // A test can call this again for another coordinator over the same stores, keychain and
    // network, for instance to see what survives a restart. Passing nullopt builds one without a
    // ledger path.
    std::unique_ptr<UsageCoordinator> make(std::optional<std::filesystem::path> ledger) {
        UsageFetcher fetcher(keychain, http, logger, Environment{}, networkLog);
        return std::make_unique<UsageCoordinator>(configStore, history, std::move(fetcher), logger, std::move(ledger));
    }

    // Writes the account to the config store and the key to the keychain directly, without going
    // through the coordinator. Without a secret no item is stored. The returned account is a copy
    // and does not follow later changes to the config.
    AccountConfig add(ProviderID provider, std::string label, std::optional<std::string> secret, bool enabled = true) {
        AccountConfig account;
        account.providerID = provider;
        account.label = std::move(label);
        account.enabled = enabled;
        account.createdAt = start;
        configStore->mutate([&](AppConfig& config) { config.accounts.push_back(account); });
        if (secret) {
            keychain->store(account.keychainReference(), *secret);
        }
        return account;
    }

    // An unknown account fails the test by label but still yields an empty state, so the caller's
    // remaining checks can run without dereferencing nothing.
    AccountState state(const AccountConfig& account, Date now = start) {
        auto found = coordinator->state(account.id, now);
        EXPECT_TRUE(found.has_value()) << account.label;
        return found ? *found : AccountState{};
    }

    std::size_t requests() const { return http->requestCount(); }

    // Counts lines at exactly the warning level, so errors in the same category are not included.
    std::size_t warnings(std::string_view category) const {
        std::size_t n = 0;
        for (const auto& line : logger->lines(category)) {
            n += line.level == LogLevel::warning ? 1 : 0;
        }
        return n;
    }
};

// The amount travels as the plain body text the strategy parses: 25 gives a snapshot with 25 used
// and 75 remaining.
inline Reply used(double amount) {
    return Reply::status(200, NumberText::shortest(amount));
}

inline DomainRecord domain(std::string name, Date expires) {
    DomainRecord record;
    record.name = std::move(name);
    record.expiresAt = expires;
    record.autoRenew = false;
    return record;
}

// A reply that holds its request until the test lets it go.
struct Gate {
    // Guards both flags. One condition variable serves both directions, the arrival and the
    // release, which is why the notifications wake all waiters.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    // The handler keeps a pointer to this gate, so the gate must outlive the reply. The flags are
    // not reset: after one release, later requests pass without stopping.
    Reply reply(Reply answer) {
        return Reply::handler([this, answer](const HTTPRequest& request) {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            // The predicate covers a release that came before the request, as well as wake-ups
            // without cause.
            changed.wait(lock, [&] { return released; });
            return answer.answer(request);
        });
    }
    // Returns at once if a request has already arrived. There is no time limit, so something must
    // be on its way to the gate before this is called.
    void waitUntilEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    // Call this before joining a thread whose request is held here, or the join will not return.
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

} // namespace tw::test::coordinator
