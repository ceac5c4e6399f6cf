// The usage coordinator's backups: what an export gathers, how an import adds accounts and keys,
// and what a failed import leaves behind.
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include "Config/ConfigBackup.hpp"
#include "Foundation/FileManager.hpp"
#include "HostAPI/KeychainError.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace tw {
namespace {

using namespace test::coordinator;
using test::InMemoryKeychain;
using test::KeychainOperation;
using test::Reply;

// --- Backup --------------------------------------------------------------------------------------

// A keyring that did not answer the first account's key is not asked again for the others: the
// import fails at once with its sentence and adds nothing.
TEST(UsageCoordinator, anImportWaitsOnAKeyringThatDoesNotAnswerOnce) {
    // The backup is sealed by hand rather than exported, so the test needs no second harness.
    // Secrets are keyed by account id, which is how a key finds its account again on import.
    ConfigBackup::Contents contents;
    for (const char* label : {"One", "Two", "Three"}) {
        AccountConfig incoming;
        incoming.providerID = ProviderID::poe;
        incoming.label = label;
        contents.config.accounts.push_back(incoming);
        contents.secrets[incoming.id] = {std::string(label) + "-key", std::nullopt};
    }
    const std::string backup = ConfigBackup::seal(contents, "passphrase");
    Harness h;
    // This scripts the answer for writes to any item, so an import that went on to the second and
    // third accounts would record further write calls.
    h.keychain->answerEverywhere(KeychainOperation::write, InMemoryKeychain::noAnswer);
    try {
        h.coordinator->importBackup(backup, "passphrase", *h.keychain);
        // ADD_FAILURE records the failure without leaving the test, so the two checks below still
        // run. The try block stands in for EXPECT_THROW because the caught error has to be
        // inspected.
        ADD_FAILURE() << "the import succeeded";
    } catch (const KeychainError& error) {
        EXPECT_TRUE(error.isTimedOut()) << error.what();
    }
    EXPECT_EQ(h.keychain->calls(KeychainOperation::write).size(), 1u);
    EXPECT_TRUE(h.coordinator->config().accounts.empty());
}

// Four accounts cover the cases: a readable key, one that needs approval, a pair with one
// unreadable half, and one without a key. Approval and Half are the two skipped; Plain and Local
// get entries.
TEST(UsageCoordinator, exportSkipsAccountsWhoseKeysNeedApproval) {
    Harness h;
    const auto plain = h.add(ProviderID::poe, "Plain", "p-key");
    const auto approval = h.add(ProviderID::poe, "Approval", "x-key");
    h.keychain->requireApproval(approval.keychainReference());
    const auto halfBroken = h.add(ProviderID::replicate, "Half", "h-key");
    // Only the second half of the pair fails to read. The account is still skipped as a whole, so
    // h-key does not travel alone in the backup.
    h.keychain->answer(KeychainOperation::read, halfBroken.secondaryKeychainReference(),
                       InMemoryKeychain::notAvailable);
    const auto local = h.add(ProviderID::claudeCode, "Local", std::nullopt);

    // Seven characters are refused and the eight of the next line are accepted, which pins the
    // shortest passphrase an export takes.
    EXPECT_THROW(h.coordinator->exportBackup("seven77", *h.keychain), ConfigBackup::BackupError);
    const auto exported = h.coordinator->exportBackup("eight888", *h.keychain);
    EXPECT_EQ(exported.skipped, 2);
    // An export must not raise a keychain prompt, so the reads are checked for asking without
    // interaction. That is also why the account needing approval is skipped instead of waited for.
    for (const auto& call : h.keychain->calls(KeychainOperation::read)) {
        EXPECT_FALSE(call.allowInteraction);
    }

    const ConfigBackup::Contents contents = ConfigBackup::open(exported.data, "eight888");
    // Skipping concerns keys alone: the exported config still lists all four accounts, Approval
    // and Half included.
    EXPECT_EQ(contents.config, h.coordinator->config());
    EXPECT_EQ(contents.secrets.size(), 2u);
    EXPECT_EQ(contents.secrets.at(plain.id), (ConfigBackup::Secrets{"p-key", std::nullopt}));
    // An account without a key has an empty entry, which tells it apart from a skipped account,
    // which has no entry at all.
    EXPECT_EQ(contents.secrets.at(local.id), (ConfigBackup::Secrets{}));
}

// The export is parked between taking its first step and reading its first key, and the reset is
// started in that gap. The backup must then hold both accounts with both keys, and the reset must
// still take effect afterwards.
TEST(UsageCoordinator, exportTakesAccountsAndKeysAsOnePictureWhileAResetRuns) {
    // Holds the export in its first key read, through the gate, while a reset is started.
    class HeldKeychain final : public KeychainAPI {
    public:
        // Both arguments are kept as references, so the harness keychain and the gate must outlive
        // the exporting thread. The joins further down see to that.
        HeldKeychain(const KeychainAPI& inner, Gate& gate)
            : inner_(inner)
            , gate_(gate) {}
        std::optional<std::string> read(std::string_view reference, bool allowInteraction) const override {
            {
                std::unique_lock lock(gate_.mutex);
                // The first read alone stops here. Later reads find entered already set and pass
                // straight through, so one release is enough for the whole export.
                if (!gate_.entered) {
                    gate_.entered = true;
                    gate_.changed.notify_all();
                    // Waiting gives up the mutex, which lets waitUntilEntered and release take it
                    // from the test's thread.
                    gate_.changed.wait(lock, [&] { return gate_.released; });
                }
            }
            // The real read happens after the release, so a reset that had slipped in would
            // already have deleted the key and the export would miss it.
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
    // The export goes through the held keychain, the reset through the harness keychain directly.
    // The gate therefore cannot hold the reset back; only the coordinator can.
    HeldKeychain held(*h.keychain, gate);
    UsageCoordinator::ExportedBackup exported;
    std::thread exporting([&] { exported = h.coordinator->exportBackup("passphrase", held); });
    // Without this wait the reset could run first, and the export would find no accounts to back
    // up.
    gate.waitUntilEntered();
    // The watch is set before the reset thread starts, so its first call cannot be missed. The
    // parked export has not reached the inner keychain yet, so a call seen now comes from the
    // reset.
    h.keychain->watchNextCall();
    std::thread resetting([&] { h.coordinator->resetEverything(*h.keychain); });
    // A reset that does not wait for the export goes straight to the keychain to delete the keys the
    // export is about to read. One that waits makes no call before the export is done, so the wait
    // for its first call is bounded.
    const auto early = h.keychain->waitForWatchedCall(std::chrono::milliseconds(100));
    // This must not be a fatal assertion: returning here would destroy two joinable threads, which
    // ends the whole test program.
    EXPECT_FALSE(early) << "the reset reached " << (early ? early->reference : "") << " during the export";
    // The release has to come before the joins, or the export would stay parked and the first join
    // would not return.
    gate.release();
    exporting.join();
    resetting.join();

    const ConfigBackup::Contents contents = ConfigBackup::open(exported.data, "passphrase");
    EXPECT_EQ(exported.skipped, 0);
    ASSERT_EQ(contents.config.accounts.size(), 2u);
    EXPECT_EQ(contents.secrets.at(one.id).primary, "one-key");
    EXPECT_EQ(contents.secrets.at(two.id).primary, "two-key");
    // The reset was held up, not dropped: once the export is done it clears the accounts.
    EXPECT_TRUE(h.coordinator->config().accounts.empty());
}

TEST(UsageCoordinator, importAddsNewAccountsOnceWithTheirKeys) {
    Harness source;
    const auto one = source.add(ProviderID::replicate, "One", "one-key");
    // The harness stores one key per account, so the second half of the pair is put into the
    // keychain by hand.
    source.keychain->store(one.secondaryKeychainReference(), "one-second");
    // Two carries an item name of its own, which the import honours.
    const UUID twoID = source.add(ProviderID::poe, "Two", std::nullopt).id;
    source.coordinator->updateAccount([](AccountConfig& a) { a.keychainReferenceOverride = "tallywick.own-item"; },
                                      twoID);
    source.keychain->store("tallywick.own-item", "two-key");
    // The account is read again because the copy that add returned predates the item name set
    // above, and the comparison after the import covers the whole account.
    const AccountConfig two = *source.coordinator->config().account(twoID);
    // These values differ in what becomes of them: the refresh interval and the threshold are
    // taken over by the import, while launchAtLogin stays as it is on the importing side.
    source.coordinator->updateConfig([](AppConfig& c) {
        c.display.refreshInterval = 1200;
        c.alerts.wasteThreshold = 40;
        c.launchAtLogin = true;
    });
    const std::string backup = source.coordinator->exportBackup("passphrase", *source.keychain).data;

    Harness h;
    const auto mine = h.add(ProviderID::poe, "Mine", "mine-key");
    // A wrong passphrase throws before the config is touched, so Mine is still the one account.
    EXPECT_THROW(h.coordinator->importBackup(backup, "wrong-pass", *h.keychain), ConfigBackup::BackupError);
    EXPECT_EQ(h.coordinator->config().accounts.size(), 1u);

    EXPECT_EQ(h.coordinator->importBackup(backup, "passphrase", *h.keychain).added, 2);
    const AppConfig config = h.coordinator->config();
    ASSERT_EQ(config.accounts.size(), 3u);
    // Accounts already present keep their place, and imported ones follow in the order of the
    // file.
    EXPECT_EQ(config.accounts[0].id, mine.id);
    EXPECT_EQ(config.accounts[1], one);
    EXPECT_EQ(config.accounts[2], two);
    EXPECT_EQ(config.display.refreshInterval, 1200);
    EXPECT_EQ(config.alerts.wasteThreshold, 40);
    EXPECT_FALSE(config.launchAtLogin);
    EXPECT_EQ(h.keychain->stored(one.secondaryKeychainReference()), "one-second");
    EXPECT_EQ(h.keychain->stored("tallywick.own-item"), "two-key");
    // Two's key went to the item name the account carries, so the name derived from its id must
    // stay empty.
    EXPECT_FALSE(h.keychain->stored(AccountConfig::keychainReference(two.id)));

    // The same file again adds nothing and writes no key.
    h.keychain->clearCalls();
    // Both ids are already in the config, so the accounts are passed over and their stored keys
    // are not overwritten.
    EXPECT_EQ(h.coordinator->importBackup(backup, "passphrase", *h.keychain).added, 0);
    EXPECT_TRUE(h.keychain->calls(KeychainOperation::write).empty());
    EXPECT_EQ(h.coordinator->config().accounts.size(), 3u);
}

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
    // Copying twice repeats its id. Three entries thus hold two distinct accounts, and with Mine
    // the config ends at three.
    contents.config.accounts = {twice, twice, squatter};
    contents.secrets[twice.id] = {"twice-key", std::nullopt};
    contents.secrets[squatter.id] = {"stolen", std::nullopt};
    const std::string backup = ConfigBackup::seal(contents, "passphrase");

    EXPECT_EQ(h.coordinator->importBackup(backup, "passphrase", *h.keychain).added, 2);
    const AppConfig config = h.coordinator->config();
    ASSERT_EQ(config.accounts.size(), 3u);
    EXPECT_EQ(config.accounts[1].id, twice.id);
    EXPECT_EQ(config.accounts[2].id, squatter.id);
    // The claimed item name is dropped and the account falls back to the name derived from its own
    // id, so its key cannot overwrite Mine's.
    EXPECT_FALSE(config.accounts[2].keychainReferenceOverride);
    EXPECT_EQ(h.keychain->stored(mine.keychainReference()), "mine-key");
    EXPECT_EQ(h.keychain->stored(AccountConfig::keychainReference(squatter.id)), "stolen");

    // Removing the importer's account later must not take Mine's key with it.
    h.coordinator->removeAccount(squatter.id, *h.keychain);
    EXPECT_EQ(h.keychain->stored(mine.keychainReference()), "mine-key");
}

TEST(UsageCoordinator, importWhoseSaveFailsRemovesTheKeysItWrote) {
    Harness source;
    const auto one = source.add(ProviderID::poe, "One", "one-key");
    const std::string backup = source.coordinator->exportBackup("passphrase", *source.keychain).data;

    Harness h;
    // An item the import did not write shows that the cleanup removes its own keys and nothing
    // else.
    h.keychain->store("unrelated", "stays");
    {
        // The braces limit the failing rename to this one import; the second import below must
        // fail because of the keyring, not the file.
        detail::FileFaults::ScopedFailure fault(detail::FileFaults::Stage::rename);
        EXPECT_ANY_THROW(h.coordinator->importBackup(backup, "passphrase", *h.keychain));
    }
    EXPECT_EQ(h.keychain->items(), (std::map<std::string, std::string>{{"unrelated", "stays"}}));
    EXPECT_TRUE(h.coordinator->config().accounts.empty());

    // When not one new account can keep its keys, the import fails with the keyring's own sentence
    // and takes over nothing, not even the file's settings.
    h.keychain->answer(KeychainOperation::write, one.keychainReference(), InMemoryKeychain::notAvailable);
    // The comparison at the end covers the whole config, settings as well as accounts.
    const AppConfig before = h.coordinator->config();
    try {
        h.coordinator->importBackup(backup, "passphrase", *h.keychain);
        ADD_FAILURE() << "an import that stored no key reported success";
    } catch (const KeychainError& error) {
        EXPECT_EQ(std::string(error.what()), KeychainError::unexpectedStatus(InMemoryKeychain::notAvailable).what());
    }
    EXPECT_EQ(h.coordinator->config(), before);
}

// A failed write costs just the account it belongs to, unlike a keyring that does not answer,
// which ends the import.
TEST(UsageCoordinator, importTakesBackTheFirstKeyOfAnAccountWhoseSecondCannotBeWritten) {
    Harness source;
    const auto pair = source.add(ProviderID::replicate, "Pair", "p-key");
    source.keychain->store(pair.secondaryKeychainReference(), "p-second");
    const auto one = source.add(ProviderID::poe, "One", "one-key");
    // Pair comes before One in the file, so the import has to carry on past the failure to reach
    // One.
    const std::string backup = source.coordinator->exportBackup("passphrase", *source.keychain).data;

    Harness h;
    h.keychain->answer(KeychainOperation::write, pair.secondaryKeychainReference(), InMemoryKeychain::notAvailable);
    const UsageCoordinator::ImportedBackup imported = h.coordinator->importBackup(backup, "passphrase", *h.keychain);
    EXPECT_EQ(imported.added, 1);
    EXPECT_EQ(imported.keysNotStored, 1);
    EXPECT_EQ(imported.keyFailure, KeychainError::unexpectedStatus(InMemoryKeychain::notAvailable).what());
    // Comparing the whole keychain shows that p-key is gone too: an account that was not added
    // must leave no half of its pair behind.
    EXPECT_EQ(h.keychain->items(), (std::map<std::string, std::string>{{one.keychainReference(), "one-key"}}));
    EXPECT_FALSE(h.coordinator->config().account(pair.id));
    EXPECT_TRUE(h.coordinator->config().account(one.id));
}

} // namespace
} // namespace tw
