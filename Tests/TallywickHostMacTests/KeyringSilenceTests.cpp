// A keyring that owns its name on the bus but never answers, as one stuck in a deadlock does. Every
// step of the account administration ends within twice the keyring layer's answer bound (a refresh
// of eight accounts within 10 s) with the sentence that the keyring did not answer, logged as a
// timeout; a removal still removes the account and names the item it may have left behind. And the
// other side of the bound: reads of two accounts go on while a third read waits on a prompt the
// user sees, and that prompt waits for the user however long the bound is.
#include "PrivateKeyringBus.hpp"

#include "Config/ConfigBackup.hpp"
#include "Config/ConfigStore.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Security/SecItem.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::KeyringProbe;
using test::PrivateKeyringBus;
using Clock = std::chrono::steady_clock;

const std::string kService = "com.orvane.tallywick.silent";
const std::string kNoAnswer =
    "The keyring did not answer. Check that your keyring is running and responding, then try again.";

AccountConfig account(ProviderID provider, std::string label) {
    AccountConfig record;
    record.providerID = provider;
    record.label = std::move(label);
    record.enabled = true;
    return record;
}

class KeyringThatNeverAnswers : public test::PrivateKeyringBusTest {
protected:
    test::TempDirectory work_;
    test::TempDirectory files_;
};

TEST_F(KeyringThatNeverAnswers, everyStepEndsWithinTwiceTheBoundWithTheTimeoutSentence) {
    const test::SilentSecretService silent(*bus_);
    std::vector<AccountConfig> configured;
    for (int i = 1; i <= 8; ++i) {
        configured.push_back(account(ProviderID::openrouter, "Account " + std::to_string(i)));
    }
    {
        ConfigStore store(work_ / "config.json", std::make_shared<NullLogger>());
        AppConfig config;
        config.accounts = configured;
        store.save(config);
    }
    ConfigBackup::Contents contents;
    for (int i = 1; i <= 3; ++i) {
        const AccountConfig incoming = account(ProviderID::openrouter, "Incoming " + std::to_string(i));
        contents.config.accounts.push_back(incoming);
        contents.secrets[incoming.id] = {"incoming-key-" + std::to_string(i), std::nullopt};
    }
    test::writeFile(files_ / "three.tallywick", ConfigBackup::seal(contents, "passphrase"));
    const AccountConfig& removed = configured.back();
    const std::string removedItem = "tallywick." + removed.id.lowercaseString();

    const auto twiceTheBound = 2 * SecItem::kAnswerBound;
    std::string eightTimes;
    for (int i = 0; i < 8; ++i) {
        eightTimes += (i > 0 ? " | " : "") + kNoAnswer;
    }
    struct Step {
        const char* name;
        std::string command;
        std::string answer;
        Clock::duration limit;
    };
    const std::vector<Step> steps{
        {"add", "add openrouter sk-or-new-key", "error " + kNoAnswer, twiceTheBound},
        {"edit", "edit " + configured.front().id.uuidString() + " sk-or-edited-key", "error " + kNoAnswer,
         twiceTheBound},
        {"import of 3", "import " + (files_ / "three.tallywick").string() + " passphrase", "error " + kNoAnswer,
         twiceTheBound},
        {"refresh of 8", "refresh-all", "ok " + eightTimes, std::chrono::seconds(10)},
        {"removal", "remove " + removed.id.uuidString(),
         "ok The account was removed, but its key could not be deleted because the keyring did not answer: the item "
         "“Tallywick: " +
             removedItem +
             "” may still be in your keyring. Remove it with your desktop's keyring manager once the keyring works "
             "again.",
         twiceTheBound},
    };
    KeyringProbe probe(bus_->address(), kService, work_.path().string());
    for (const Step& step : steps) {
        const auto start = Clock::now();
        EXPECT_EQ(probe.ask(step.command), step.answer) << step.name;
        const auto took = Clock::now() - start;
        EXPECT_LT(took, step.limit) << step.name;
        std::cout << step.name << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                  << " ms\n";
    }
    EXPECT_EQ(probe.finish(), 0);
    EXPECT_GT(silent.unanswered(), 0);

    // The removed account is gone; nothing the keyring could not store came in.
    const AppConfig after = ConfigStore(work_ / "config.json", std::make_shared<NullLogger>()).load();
    EXPECT_EQ(after.accounts.size(), 7u);
    EXPECT_FALSE(after.account(removed.id).has_value());

    // Logged as a keyring that timed out, never as one that refused or as a prompt the user saw.
    const std::string log = test::readFile(work_ / "tallywick.log");
    EXPECT_NE(log.find("read tallywick." + configured.front().id.lowercaseString() + ": timed out in "),
              std::string::npos)
        << log;
    for (const char* word : {"PROMPTED", "refused"}) {
        EXPECT_EQ(log.find(word), std::string::npos) << word << " in\n" << log;
    }
}

class KeyringPrompt : public test::PrivateKeyringBusTest {};

// The bound is shortened here so the prompt can outlast it by far in little time.
TEST_F(KeyringPrompt, twoReadsGoOnWhileAThirdWaitsOnItsPromptLongerThanTheBound) {
    constexpr auto bound = std::chrono::milliseconds(1000);
    constexpr auto hold = std::chrono::milliseconds(2500);
    const test::PromptHoldingSecretService keyring(*bus_, kService, hold);
    KeyringProbe probe(bus_->address(), kService, {},
                       {{"TALLYWICK_PROBE_ANSWER_BOUND_MS", std::to_string(bound.count())}});
    // a and b get their secrets only while c's prompt is open: a read that waited for c's prompt to
    // end would see them only after it, or never.
    EXPECT_EQ(probe.ask("together tallywick.c:1 tallywick.a:0 tallywick.b:0"),
              "tallywick.c=ok value-c; tallywick.a=ok value-a; tallywick.b=ok value-b");
    EXPECT_EQ(keyring.handedDuringPrompt(), 2);
    ASSERT_TRUE(keyring.promptOpenFor().has_value());
    EXPECT_GE(*keyring.promptOpenFor(), 2 * bound);
    // The three reads, the prompt's among them, share the program's one session.
    EXPECT_EQ(keyring.sessionsOpened(), 1);
    EXPECT_EQ(probe.finish(), 0);
}

} // namespace
} // namespace tw
