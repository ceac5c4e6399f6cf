// The application's account administration on a keyring that fails: a stand-in Secret Service
// whose refusals quote the values it is handed (a buggy one is enough), a bus without any keyring.
// Adding, editing, importing, refreshing and removing accounts must tell the user what the keyring
// did, in its own sentences, and leave none of the keys in any text: the answers the sheets and
// panes show, the log file, the system log, the logger's ring, the support report, the
// configuration and the request log.
#include "PrivateKeyringBus.hpp"

#include "Config/ConfigBackup.hpp"
#include "Config/ConfigStore.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Support/OnPath.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::KeyringProbe;
using test::PrivateKeyringBus;

const std::string kService = "com.orvane.tallywick.echo";

// The shapes keys come in that the pattern rules do not know: 32 hex digits, a JWT, a plain word.
const std::string kHexKey = "9f86d081884c7d659a2feaa0c55ad015";
const std::string kJWT = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ0YWxseXdpY2sifQ.c2lnbmVkLWJ5LXRoZS10ZXN0";
const std::string kPlainKey = "WholeValueKey7Qp2Lx9Zr4Tb";
const std::string kSecondKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const std::string kEditedKey = "c0ffee00deadbeef0123456789abcdef";
// Keys of other items the keyring already holds: no write of this run ever hands them over.
const std::string kOtherStoredKey = "OtherItemKey3Vn8Hs2Wd6Jq";
const std::string kOtherStoredHex = "5e884898da28047151d0e56f8dc62927";
const std::vector<std::string> kValues{kHexKey,         kJWT,           kPlainKey, kSecondKey, kEditedKey,
                                       kOtherStoredKey, kOtherStoredHex};

const std::string kNoKeyring = "No keyring is running, so Tallywick cannot keep keys. Start your desktop's keyring "
                               "(GNOME Keyring or KWallet), then try again.";
const std::string kRefused = "The keyring refused the request";

std::string refusalAdvice() {
    return test::onPath("seahorse") ? " Check the keyring in Passwords and Keys, then try again."
                                    : " Check that your keyring is running and unlocked, then try again.";
}

AccountConfig account(ProviderID provider, std::string label) {
    AccountConfig record;
    record.providerID = provider;
    record.label = std::move(label);
    record.enabled = true;
    return record;
}

// A sealed backup of `accounts`, each with the keys given for it (none: no entry).
std::filesystem::path backupOf(const std::filesystem::path& file, const std::vector<AccountConfig>& accounts,
                               const std::map<UUID, ConfigBackup::Secrets>& secrets) {
    ConfigBackup::Contents contents;
    contents.config.accounts = accounts;
    contents.secrets = secrets;
    test::writeFile(file, ConfigBackup::seal(contents, "passphrase"));
    return file;
}

class KeyringEcho : public test::PrivateKeyringBusTest {
protected:
    // Accounts already configured, as if their keys had been stored on a better day.
    void configure(const std::vector<AccountConfig>& accounts) {
        ConfigStore store(work_ / "config.json", std::make_shared<NullLogger>());
        AppConfig config;
        config.accounts = accounts;
        store.save(config);
    }

    KeyringProbe administration() { return KeyringProbe(bus_->address(), kService, work_.path().string()); }

    // Every text the run left: the answers, and every file in the folder.
    std::vector<std::pair<std::string, std::string>> texts(const std::vector<std::string>& answers) const {
        std::vector<std::pair<std::string, std::string>> found;
        for (const std::string& answer : answers) {
            found.emplace_back("answer", answer);
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work_.path())) {
            if (entry.is_regular_file() && entry.path().extension() != ".tallywick") {
                found.emplace_back(entry.path().filename().string(), test::readFile(entry.path()));
            }
        }
        return found;
    }

    test::TempDirectory work_;
    test::TempDirectory files_;
};

TEST_F(KeyringEcho, aRefusalQuotingTheKeysItWasGivenLeavesThemInNoText) {
    test::EchoingSecretService echoing(*bus_, {kOtherStoredKey, kOtherStoredHex});
    const AccountConfig stored = account(ProviderID::openrouter, "Stored");
    const AccountConfig pair = account(ProviderID::twilio, "Pair");
    configure({stored, pair});
    const AccountConfig incoming = account(ProviderID::openrouter, "Incoming");
    const std::filesystem::path backup =
        backupOf(files_ / "incoming.tallywick", {incoming}, {{incoming.id, {kJWT, kSecondKey}}});

    // Each write is refused with the very key it handed over, the keys of earlier writes and those
    // of other stored items, which no write could blank: a write's refusal is told by its kind alone.
    const std::string refusedWrite = "error " + kRefused + "." + refusalAdvice();
    std::vector<std::string> answers;
    KeyringProbe probe = administration();
    for (const std::string& command :
         {"add openrouter " + kHexKey, "add twilio " + kSecondKey + " " + kPlainKey,
          "edit " + stored.id.uuidString() + " " + kEditedKey, "import " + backup.string() + " passphrase"}) {
        answers.push_back(probe.ask(command));
        EXPECT_EQ(answers.back(), refusedWrite) << command;
    }
    for (const std::string& value : {kHexKey, kSecondKey, kEditedKey, kJWT}) {
        const std::vector<std::string> handed = echoing.handed();
        EXPECT_NE(std::find(handed.begin(), handed.end(), value), handed.end()) << value << " never reached it";
    }

    // From now on every search is refused with every key the service was ever handed: a read or a
    // delete, which hands it nothing, is told by its kind alone.
    echoing.refuseSearches();
    for (const std::string& command : {"refresh " + stored.id.uuidString(), "refresh " + pair.id.uuidString()}) {
        answers.push_back(probe.ask(command));
        EXPECT_EQ(answers.back(), "ok " + kRefused + "." + refusalAdvice()) << command;
    }
    // The pair leaves the configuration all the same, and the user hears which items may be left.
    const std::string pairItem = "Tallywick: tallywick." + pair.id.lowercaseString();
    answers.push_back(probe.ask("remove " + pair.id.uuidString()));
    EXPECT_EQ(answers.back(), "ok The account was removed, but its keys could not be deleted because the keyring "
                              "refused: the items “" +
                                  pairItem + "” and “" + pairItem +
                                  ".secondary” may still be in your keyring. Remove them with your desktop's keyring "
                                  "manager once the keyring works again.");
    answers.push_back(probe.ask("report"));
    EXPECT_EQ(answers.back(), "ok -");
    EXPECT_EQ(probe.finish(), 0);

    const std::string log = test::readFile(work_ / "tallywick.log");
    EXPECT_NE(log.find("could not delete tallywick." + pair.id.lowercaseString() + ": " + kRefused + "."),
              std::string::npos)
        << log;
    ASSERT_TRUE(std::filesystem::exists(work_ / "syslog.txt"));
    EXPECT_NE(test::readFile(work_ / "report.txt").find("could not delete"), std::string::npos);

    int hits = 0;
    for (const auto& [where, text] : texts(answers)) {
        for (const std::string& value : kValues) {
            for (const std::string& shown : {value, value.substr(0, 8)}) {
                if (text.find(shown) != std::string::npos) {
                    ++hits;
                    ADD_FAILURE() << where << " holds " << shown << ":\n" << text;
                }
            }
        }
    }
    EXPECT_EQ(hits, 0);
}

// A restore on a new computer, where the keyring is missing or refuses: the accounts that need no
// key come in, the others are counted with the keyring's sentence, and none is half added.
TEST_F(KeyringEcho, anImportThatCannotStoreKeysSaysHowManyCameInAndWhy) {
    std::vector<AccountConfig> accounts;
    std::map<UUID, ConfigBackup::Secrets> secrets;
    for (const char* label : {"Local one", "Local two", "Local three"}) {
        accounts.push_back(account(ProviderID::claudeCode, label));
    }
    const AccountConfig keyed = account(ProviderID::openrouter, "Keyed");
    const AccountConfig keyedPair = account(ProviderID::twilio, "Keyed pair");
    accounts.push_back(keyed);
    accounts.push_back(keyedPair);
    secrets[keyed.id] = {kHexKey, std::nullopt};
    secrets[keyedPair.id] = {kSecondKey, kPlainKey};
    const std::filesystem::path mixed = backupOf(files_ / "mixed.tallywick", accounts, secrets);
    const std::filesystem::path allKeyed = backupOf(files_ / "keyed.tallywick", {keyed, keyedPair}, secrets);

    struct Case {
        const char* name;
        bool refusing;
        std::string sentence;
    };
    for (const Case& c :
         {Case{"no keyring", false, kNoKeyring}, Case{"a refusing keyring", true, kRefused + "." + refusalAdvice()}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<test::RefusingSecretService> refusing;
        if (c.refusing) {
            refusing =
                std::make_unique<test::RefusingSecretService>(*bus_, "org.example.Keyring.Error.Refused", "not today");
        }
        configure({});
        KeyringProbe probe = administration();
        EXPECT_EQ(probe.ask("import " + allKeyed.string() + " passphrase"), "error " + c.sentence);
        EXPECT_EQ(probe.ask("import " + mixed.string() + " passphrase"), "ok 3 2 " + c.sentence);
        EXPECT_EQ(probe.finish(), 0);

        const AppConfig after = ConfigStore(work_ / "config.json", std::make_shared<NullLogger>()).load();
        ASSERT_EQ(after.accounts.size(), 3u);
        for (const AccountConfig& configured : after.accounts) {
            EXPECT_EQ(configured.providerID, ProviderID::claudeCode) << configured.label;
        }
    }
}

// With the key safe in a keyring that cannot be reached, a refresh says so and offers the keyring's
// step, never "no key stored yet" and a paste.
TEST_F(KeyringEcho, aRefreshThatCannotReachTheKeyringGivesTheKeyringsSentence) {
    const AccountConfig stored = account(ProviderID::twilio, "Stored");
    struct Case {
        const char* name;
        bool refusing;
        std::string sentence;
    };
    for (const Case& c :
         {Case{"no keyring", false, kNoKeyring}, Case{"a refusing keyring", true, kRefused + "." + refusalAdvice()}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<test::RefusingSecretService> refusing;
        if (c.refusing) {
            refusing = std::make_unique<test::RefusingSecretService>(*bus_, "org.example.Keyring.Error.Refused",
                                                                     "item is " + kHexKey);
        }
        configure({stored});
        KeyringProbe probe = administration();
        const std::string answer = probe.ask("refresh " + stored.id.uuidString());
        EXPECT_EQ(answer, "ok " + c.sentence);
        EXPECT_EQ(answer.find("no key stored yet"), std::string::npos);
        EXPECT_EQ(probe.finish(), 0);
    }
}

} // namespace
} // namespace tw
