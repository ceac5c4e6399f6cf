// The usage coordinator's account administration: adding with keys, replacing a key, removal and
// reset, edits and reordering, and what is taken back when a step fails.
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include "Config/ConfigBackup.hpp"
#include "Foundation/FileManager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tw {
namespace {

using namespace test::coordinator;
using test::InMemoryKeychain;
using test::KeychainOperation;
using test::Reply;

// --- Administration ------------------------------------------------------------------------------

TEST(UsageCoordinator, addAccountStoresKeysThenTheRecord) {
    struct Row {
        const char* name;
        ProviderID provider;
        std::optional<std::string> secret, second;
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
        // A store whose host is set apart from its two keys: its consumer secret never reaches the
        // configuration file.
        {"a store's consumer secret stays a key",
         ProviderID::woocommerce,
         "ck_0123",
         "cs_0123456789abcdef",
         true,
         true,
         {}},
        {"unknown provider stores the second value as a key", ProviderID::elevenlabs, "k-1", "s-1", true, true, {}},
        {"empty and absent values store nothing", ProviderID::poe, "", std::nullopt, false, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        const AccountConfig added =
            h.coordinator->addAccount(row.provider, " Label ", row.secret, row.second, *h.keychain);
        EXPECT_EQ(added.label, " Label ");
        EXPECT_TRUE(added.enabled && added.alertsEnabled && added.countsInTotals);
        EXPECT_EQ(added.createdAt, start);
        EXPECT_FALSE(added.keychainReferenceOverride);
        EXPECT_EQ(added.overrides, row.overrides);
        EXPECT_EQ(h.coordinator->config().accounts.back(), added);
        EXPECT_EQ(h.keychain->stored(added.keychainReference()).has_value(), row.primaryItem);
        EXPECT_EQ(h.keychain->stored(added.secondaryKeychainReference()).has_value(), row.secondaryItem);
    }
}

TEST(UsageCoordinator, addAccountUndoesItsKeysWhenALaterStepFails) {
    struct Row {
        const char* name;
        std::function<void(Harness&)> arm;
        std::optional<std::string> second;
    };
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
        fault.reset();
        EXPECT_TRUE(h.keychain->items().empty());
        EXPECT_TRUE(h.coordinator->config().accounts.empty());
    }
}

TEST(UsageCoordinator, undoThatFailsIsLoggedAndTheFailureThatCausedItStands) {
    ConfigBackup::Contents contents;
    AccountConfig pair;
    pair.providerID = ProviderID::replicate;
    pair.label = "Pair";
    contents.config.accounts = {pair};
    contents.secrets[pair.id] = {"p-key", "p-second"};
    const std::string backup = ConfigBackup::seal(contents, "passphrase");

    struct Row {
        const char* name;
        std::function<void(Harness&)> prepare;
        std::function<void(Harness&)> run;
        bool throwsTheSaveError;
    };
    const auto nothing = [](Harness&) {};
    const Row rows[] = {
        {"adding an account", nothing,
         [](Harness& h) { h.coordinator->addAccount(ProviderID::replicate, "Acct", "k-1", "s-1", *h.keychain); }, true},
        {"importing a backup", nothing,
         [&](Harness& h) { h.coordinator->importBackup(backup, "passphrase", *h.keychain); }, true},
        {"taking ownership of keys",
         [](Harness& h) { h.keychain->requireApproval(h.add(ProviderID::poe, "Old", "old-key").keychainReference()); },
         [](Harness& h) {
             EXPECT_EQ(h.coordinator->takeOwnershipOfStoredKeys(*h.keychain),
                       (UsageCoordinator::OwnershipResult{0, 0, 0, 1}));
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        row.prepare(h);
        const auto before = h.keychain->items();
        h.keychain->answerEverywhere(KeychainOperation::delete_, InMemoryKeychain::notAvailable);
        {
            detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
            if (row.throwsTheSaveError) {
                EXPECT_THROW(row.run(h), FileError);
            } else {
                EXPECT_NO_THROW(row.run(h));
            }
        }
        // Every key the undo could not delete is named in the log, and every undo step was tried.
        const auto after = h.keychain->items();
        ASSERT_NE(after, before);
        for (const auto& [name, value] : after) {
            if (!before.contains(name)) {
                EXPECT_TRUE(h.logger->contains("could not undo writing " + name + ": ")) << name;
            }
        }
    }
}

TEST(UsageCoordinator, updateSecretMakesTheAccountDueButKeepsItsSnapshotAndCooldown) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "old");
    h.http->enqueueFor(usageURL, used(10));
    h.http->enqueueFor(usageURL, Reply::status(401));
    h.http->always(usageURL, used(20));
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start);
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start.addingTimeInterval(1));

    h.coordinator->updateSecret(alpha.id, "new", false, *h.keychain);
    EXPECT_EQ(h.keychain->stored(alpha.keychainReference()), "new");
    AccountState s = h.state(alpha);
    EXPECT_FALSE(s.errorMessage);
    EXPECT_FALSE(s.needsUserAction);
    EXPECT_EQ(s.consecutiveFailures, 0);
    EXPECT_FALSE(s.lastAttemptAt);
    ASSERT_TRUE(s.snapshot);
    EXPECT_EQ(s.snapshot->used, 10);
    h.coordinator->refreshDue(false, false, start.addingTimeInterval(2));
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer new");

    // A failing write changes nothing; an unknown id makes no keychain call.
    h.keychain->answer(KeychainOperation::write, alpha.secondaryKeychainReference(), InMemoryKeychain::notAvailable);
    EXPECT_THROW(h.coordinator->updateSecret(alpha.id, "x", true, *h.keychain), KeychainError);
    h.keychain->clearCalls();
    h.coordinator->updateSecret(UUID(), "x", false, *h.keychain);
    EXPECT_TRUE(h.keychain->calls().empty());

    // A rate-limit cool-down survives a new key.
    h.http->enqueueFor(usageURL, Reply::status(429, "", {{"Retry-After", "600"}}));
    h.coordinator->refresh(alpha.id, false, RefreshReason::account, start.addingTimeInterval(3));
    h.coordinator->updateSecret(alpha.id, "newer", false, *h.keychain);
    const std::size_t sent = h.requests();
    h.coordinator->refreshDue(true, false, start.addingTimeInterval(100));
    EXPECT_EQ(h.requests(), sent);
}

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
    ASSERT_TRUE(std::filesystem::exists(h.dir / "history" / (alpha.id.lowercaseString() + ".jsonl")));

    // A failing save keeps the account working: its keys are still there.
    {
        detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
        EXPECT_ANY_THROW(h.coordinator->removeAccount(alpha.id, *h.keychain));
    }
    EXPECT_EQ(h.keychain->stored(alpha.keychainReference()), "a-key");
    EXPECT_TRUE(h.state(alpha).snapshot);

    h.coordinator->removeAccount(alpha.id, *h.keychain);
    EXPECT_FALSE(h.coordinator->config().account(alpha.id));
    EXPECT_FALSE(h.keychain->stored(alpha.keychainReference()));
    EXPECT_FALSE(h.keychain->stored(alpha.secondaryKeychainReference()));
    EXPECT_FALSE(std::filesystem::exists(h.dir / "history" / (alpha.id.lowercaseString() + ".jsonl")));

    h.coordinator->removeAccount(beta.id, *h.keychain);
    EXPECT_EQ(h.keychain->stored(beta.keychainReference()), "b-key");

    // Unknown ids do nothing at all.
    h.keychain->clearCalls();
    h.coordinator->removeAccount(UUID(), *h.keychain);
    EXPECT_TRUE(h.keychain->calls().empty());
}

// A keyring that cannot delete an account's items does not keep the account: it leaves the
// configuration, and the answer names each item that may still hold one of its keys, so the user can
// remove it in the keyring. Items the provider never keeps a key in are not named.
TEST(UsageCoordinator, removeAccountWhoseItemsTheKeyringKeptNamesThem) {
    struct Row {
        const char* name;
        ProviderID provider;
        int32_t deleteStatus;
        // "%1" and "%2" stand for the labels of the account's primary and secondary items.
        std::optional<std::string> answer;
        std::size_t deletesAsked;
    };
    const std::string kept = "The account was removed, but its key could not be deleted because ";
    const std::string remove = "Remove it with your desktop's keyring manager once the keyring works again.";
    const Row rows[] = {
        {"a keyring that did not answer is asked once", ProviderID::poe, InMemoryKeychain::noAnswer,
         kept + "the keyring did not answer: the item “%1” may still be in your keyring. " + remove, 1},
        {"a key pair with no keyring running", ProviderID::replicate, InMemoryKeychain::notAvailable,
         "The account was removed, but its keys could not be deleted because no keyring is running: the items “%1” "
         "and “%2” may still be in your keyring. Remove them with your desktop's keyring manager once the keyring "
         "works again.",
         2},
        {"a locked keyring", ProviderID::poe, InMemoryKeychain::interactionNotAllowed,
         kept + "your keyring stayed locked: the item “%1” may still be in your keyring. " + remove, 2},
        {"a provider that keeps no key", ProviderID::claudeCode, InMemoryKeychain::noAnswer, std::nullopt, 1},
        {"items already gone", ProviderID::poe, InMemoryKeychain::itemNotFound, std::nullopt, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        const auto account = h.add(row.provider, "Leaving", "the-key");
        h.keychain->answerEverywhere(KeychainOperation::delete_, row.deleteStatus);
        std::optional<std::string> expected = row.answer;
        if (expected) {
            for (const auto& [mark, reference] : {std::pair{"%1", account.keychainReference()},
                                                  std::pair{"%2", account.secondaryKeychainReference()}}) {
                if (const auto at = expected->find(mark); at != std::string::npos) {
                    expected->replace(at, 2, "Tallywick: " + reference);
                }
            }
        }
        EXPECT_EQ(h.coordinator->removeAccount(account.id, *h.keychain), expected);
        EXPECT_FALSE(h.coordinator->config().account(account.id));
        EXPECT_EQ(h.keychain->calls(KeychainOperation::delete_).size(), row.deletesAsked);
    }
}

TEST(UsageCoordinator, removeAccountDropsTheLedgerEntryInMemoryUntilTheNextSave) {
    Harness h;
    const auto registrar = h.add(ProviderID::poe, "Registrar", "key");
    h.providers.script->set(std::vector{domain("one.example", start.addingTimeInterval(5 * 86400))});
    h.http->always(usageURL, used(0));
    h.coordinator->refresh(registrar.id, false, RefreshReason::account, start);
    h.coordinator->removeAccount(registrar.id, *h.keychain);
    EXPECT_TRUE(AlertLedger::load(h.ledgerPath).fired.contains(registrar.id.uuidString()));

    h.coordinator->resetEverything(*h.keychain);
    EXPECT_FALSE(AlertLedger::load(h.ledgerPath).fired.contains(registrar.id.uuidString()));
}

// A reset whose keyring keeps the keys still removes every account, and it says what is left: each
// item by name while they are few, their count once they are many. A keyring that does not answer
// is waited out once, not once per item.
TEST(UsageCoordinator, resetWhoseKeyringKeepsItsKeysSaysWhichItemsAreLeft) {
    struct Row {
        const char* name;
        int accounts;
        int32_t deleteStatus;
        std::string start; // the sentence up to the items
        bool named;
        std::size_t deletesAsked;
    };
    const std::string end = " may still be in your keyring. Remove them with your desktop's keyring manager once the "
                            "keyring works again.";
    const Row rows[] = {
        {"two accounts, a keyring that did not answer", 2, InMemoryKeychain::noAnswer,
         "Every account was removed, but some keys could not be deleted because the keyring did not answer: the "
         "items ",
         true, 1},
        {"seven accounts, a locked keyring", 7, InMemoryKeychain::interactionNotAllowed,
         "Every account was removed, but some keys could not be deleted because your keyring stayed locked: ", false,
         14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        std::vector<AccountConfig> accounts;
        for (int i = 0; i < row.accounts; ++i) {
            accounts.push_back(h.add(ProviderID::poe, "Account " + std::to_string(i), "key-" + std::to_string(i)));
        }
        h.keychain->answerEverywhere(KeychainOperation::delete_, row.deleteStatus);
        std::string items;
        if (row.named) {
            items = "“Tallywick: " + accounts[0].keychainReference() +
                    "” and “Tallywick: " + accounts[1].keychainReference() + "”";
        } else {
            items = std::to_string(row.accounts) + " items named “Tallywick: …”";
        }
        EXPECT_EQ(h.coordinator->resetEverything(*h.keychain), row.start + items + end);
        EXPECT_EQ(h.coordinator->config(), AppConfig{});
        EXPECT_EQ(h.keychain->calls(KeychainOperation::delete_).size(), row.deletesAsked);
    }

    // A keyring that deletes everything leaves nothing to tell.
    Harness h;
    h.add(ProviderID::poe, "Only", "key");
    EXPECT_EQ(h.coordinator->resetEverything(*h.keychain), std::nullopt);
    EXPECT_TRUE(h.keychain->items().empty());
}

TEST(UsageCoordinator, resetRemovesEveryAccountAndStopsAtTheFirstFailure) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "a");
    const auto beta = h.add(ProviderID::poe, "Beta", "b");
    h.coordinator->updateConfig([](AppConfig& c) {
        c.display.refreshInterval = 900;
        c.launchAtLogin = true;
    });

    {
        detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
        EXPECT_ANY_THROW(h.coordinator->resetEverything(*h.keychain));
    }
    EXPECT_EQ(h.coordinator->config().accounts.size(), 2u);
    EXPECT_TRUE(h.keychain->stored(alpha.keychainReference()));

    // The copy of a damaged history that an account removed long ago left behind, and a file that
    // is no history at all.
    const std::filesystem::path history = h.dir / "history";
    createPrivateDirectories(history);
    const std::filesystem::path orphan =
        history / "0a000000-0000-4000-8000-000000000000.damaged-2026-01-01T00-00-00Z.jsonl";
    test::writeFile(orphan, "old\n");
    test::writeFile(history / "notes.txt", "mine\n");

    h.coordinator->resetEverything(*h.keychain);
    EXPECT_EQ(h.coordinator->config(), AppConfig{});
    EXPECT_TRUE(h.keychain->items().empty());
    EXPECT_TRUE(std::filesystem::exists(h.ledgerPath));
    EXPECT_FALSE(std::filesystem::exists(orphan)) << "a reset leaves no history behind";
    EXPECT_TRUE(std::filesystem::exists(history / "notes.txt"));
    (void)beta;
}

TEST(UsageCoordinator, updateAccountAndUpdateConfigSaveOrThrow) {
    Harness h;
    const auto alpha = h.add(ProviderID::poe, "Alpha", "a");
    h.coordinator->updateAccount([](AccountConfig& a) { a.label = "Renamed"; }, alpha.id);
    h.coordinator->updateAccount([](AccountConfig& a) { a.label = "Nobody"; }, UUID());
    EXPECT_EQ(h.coordinator->config().accounts.front().label, "Renamed");

    detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
    EXPECT_ANY_THROW(h.coordinator->updateConfig([](AppConfig& c) { c.display.spendWindow = SpendWindow::week(); }));
    EXPECT_EQ(h.coordinator->config().display.spendWindow, SpendWindow::month());
    EXPECT_EQ(h.requests(), 0u);
}

TEST(UsageCoordinator, moveAccountsByIdRefusesStaleIds) {
    Harness h;
    const auto a = h.add(ProviderID::poe, "A", std::nullopt);
    const auto b = h.add(ProviderID::poe, "B", std::nullopt);
    const auto c = h.add(ProviderID::poe, "C", std::nullopt);
    const auto d = h.add(ProviderID::poe, "D", std::nullopt);
    const auto labels = [&] {
        std::string text;
        for (const auto& account : h.coordinator->config().accounts) {
            text += account.label;
        }
        return text;
    };
    using P = UsageCoordinator::Placement;
    EXPECT_TRUE(h.coordinator->moveAccounts({d.id, a.id}, c.id, P::before));
    EXPECT_EQ(labels(), "BADC");
    EXPECT_TRUE(h.coordinator->moveAccounts({b.id}, c.id, P::after));
    EXPECT_EQ(labels(), "ADCB");

    const UUID gone = UUID();
    EXPECT_FALSE(h.coordinator->moveAccounts({gone}, a.id, P::before));
    EXPECT_FALSE(h.coordinator->moveAccounts({a.id}, gone, P::after));
    EXPECT_FALSE(h.coordinator->moveAccounts({a.id, b.id}, a.id, P::after));
    EXPECT_EQ(labels(), "ADCB");
}

} // namespace
} // namespace tw
